#!/usr/bin/env python3
"""A yardstick for the engine's speed: the discounted cash flow of a saved
valuation file (.okf) worked out in closed form, in plain Python.

It lays the cash flows the engine lays for the files the benchmark generator
writes (rent, reviews, fixed uplifts, breaks taken, lease ends, voids and
rent-free re-lettings, per-unit costs while let and while void, one-off
costs), quarterly over the hold period, and values them at one rate (8 %
unless told otherwise): every amount discounted by its period, and each
unit's exit value a perpetuity of its rents after the hold period at that
rate, discounted to the valuation date.

  closed_form.py FILE [--rate R] [--repeat N]

prints the valuation's CPU time in seconds (the median of N runs; reading the
file not counted) and the value. Features the generator never writes (ground rents, loans, user-defined
events, stamp duty, dual rates) are not modelled.
"""

import argparse
import datetime
import sys
import time

ORDINAL_OF_DAY_ZERO = datetime.date(1899, 12, 30).toordinal()
OPEN_END = 407966  # the engine's last day of an open-ended income


# ---- reading --------------------------------------------------------------------------


def read_sections(path):
    """The file's sections in order: (class name, {key: value})."""
    with open(path, encoding="utf-8-sig", errors="replace") as f:
        text = f.read()
    sections = []
    current = None
    for line in text.splitlines():
        if line.startswith("[") and line.endswith("]"):
            name = line[1:-1]
            current = {}
            sections.append((name.split(":", 1)[0], current))
        elif current is not None and "=" in line:
            key, value = line.split("=", 1)
            current[key] = value
    return sections


def num(fields, key, default=0.0):
    text = fields.get(key, "")
    try:
        return float(text) if text else default
    except ValueError:
        return default


def flag(fields, key):
    return fields.get(key, "False") == "True"


class Unit:
    __slots__ = ("id", "rent", "start", "end", "months", "review_months", "vacant", "monthly", "set_id",
                 "upward_only", "erv", "erv_growth", "breaks", "uplifts")


class Cost:
    """An advanced cost: per unit while let or while void, or from a date."""

    def __init__(self, fields):
        self.kind = fields.get("AdvancedCostType", "actFromDate")
        self.formula = fields.get("CostFormulaType", "cftAmount")
        self.amount = num(fields, "InputAmount")
        self.rent_share = num(fields, "InputRentPercentage")
        self.erv_share = num(fields, "InputERVPercentage")
        self.months = max(1, int(num(fields, "MonthsBetweenPayments", 1)))
        self.deferral = int(num(fields, "DeferCostInMonths"))
        self.start = int(num(fields, "CostStartDate"))
        self.payments = int(num(fields, "NumberOfPayments"))
        self.capital = flag(fields, "IsCapitalExpenditure")
        self.supported = (
            fields.get("CostPaymentType") == "cptPerPeriod" and self.formula != "cftFormula"
            and not flag(fields, "IsReceipt") and not flag(fields, "VoidCostAllocatedOverPeriod")
            and (self.kind != "actUnitLet" or fields.get("LetCostPaymentInterval") != "lpiSingle")
            and (self.kind != "actFromDate" or fields.get("FromDateCostPaymentsEnd") == "dpeNumberOfPayments")
            and (self.kind == "actFromDate" or flag(fields, "AppliedPerUnit"))
            and (self.kind != "actUnitVacant" or flag(fields, "VoidCostRepeatedForEachPeriod"))
            and (self.kind == "actFromDate" or self.capital))


class Settings:
    __slots__ = ("void", "rent_free", "renew", "new_months", "new_review_months", "same_as_old",
                 "operate_breaks", "growth")


class File:
    """What a valuation needs of a saved file."""

    def __init__(self, path):
        sections = read_sections(path)
        self.valuation_date = 0
        self.end_date = 0
        self.units = []
        self.sets = {}
        self.costs = []  # (fields, parent id)
        self.unsupported = set()
        by_id = {}
        growth_of = {}  # growth id -> settings id
        rates = {}  # settings id -> [(date, rate)]
        event_list_of = {}  # event list id -> unit
        side_list_of = {}  # break or uplift list id -> unit
        for kind, fields in sections:
            oid = fields.get("ORUID", "")
            parent = fields.get("ParentID", "")
            if kind == "TORUGlobalValuationSettings" and not self.valuation_date:
                self.valuation_date = int(num(fields, "ValuationDate"))
                self.end_date = int(num(fields, "EndDate"))
                if fields.get("CashflowPeriods") != "vpTHREEMONTHLY" or \
                        fields.get("ValuationInAdvanceOrArrears") != "valInAdvance":
                    self.unsupported.add("cash flow periods other than quarterly in advance")
            elif kind == "TORUTenancyValuationSettings":
                s = Settings()
                s.void = int(num(fields, "LettingVoidInMonths"))
                s.rent_free = int(num(fields, "RentFreePeriodOnReLet"))
                s.renew = flag(fields, "RenewLease")
                s.new_months = int(num(fields, "NewLeaseLength")) * 12
                s.new_review_months = int(num(fields, "NewReviewPeriods")) * 12
                s.same_as_old = flag(fields, "NewLeaseLengthSameAsOld")
                s.operate_breaks = flag(fields, "OperateBreakClauses")
                s.growth = []
                self.sets[oid] = s
                rates[oid] = s.growth
                if flag(fields, "UseDualRates"):
                    self.unsupported.add("dual rates")
            elif kind == "TORUGrowth":
                growth_of[oid] = parent
            elif kind == "TORUAmountDate" and parent in growth_of:
                rates[growth_of[parent]].append((int(num(fields, "Date")), num(fields, "Amount") * 100))
            elif kind == "TORUTenancy":
                u = Unit()
                u.id = oid
                u.rent = num(fields, "CurrentRentPA")
                u.start = int(num(fields, "LeaseStart"))
                u.end = int(num(fields, "LeaseEnd"))
                u.months = int(num(fields, "LeaseLengthInMonths"))
                u.review_months = int(num(fields, "ReviewPatternInMonths"))
                u.vacant = flag(fields, "CurrentlyVacant")
                u.monthly = fields.get("PaymentsMade") == "pmMonthly"
                u.set_id = fields.get("TenancyValuationSettingsID", "")
                u.upward_only = flag(fields, "UpwardOnlyRentReviews")
                u.erv = 0.0
                u.erv_growth = False
                u.breaks = []
                u.uplifts = []
                if flag(fields, "UserDefinedEvents") or fields.get("GroundRentID"):
                    self.unsupported.add("user-defined events or ground rents")
                if fields.get("PaymentsMade") not in ("pmQuarterly", "pmMonthly"):
                    self.unsupported.add("payments other than monthly or quarterly")
                if num(fields, "RentStart") and not flag(fields, "ImmediateRentStart"):
                    self.unsupported.add("rent starts")
                self.units.append(u)
                by_id[oid] = u
            elif kind == "TORUERV" and parent in by_id:
                by_id[parent].erv = num(fields, "Amount")
                by_id[parent].erv_growth = flag(fields, "UseGrowth")
            elif kind == "TORUEventList" and parent in by_id:
                event_list_of[oid] = by_id[parent]
            elif kind in ("TORUBreakClauseList", "TORUFixedUpliftList") and parent in event_list_of:
                side_list_of[oid] = event_list_of[parent]
            elif kind == "TORUBreakClauseEvent" and parent in side_list_of:
                side_list_of[parent].breaks.append(
                    (int(num(fields, "EventDate")), flag(fields, "SelectedBreakClause")))
            elif kind == "TORUFixedUpliftEvent" and parent in side_list_of:
                side_list_of[parent].uplifts.append((int(num(fields, "EventDate")), num(fields, "UpLiftAmount")))
            elif kind == "TORUAdvancedCost":
                self.costs.append(Cost(fields))
            elif kind in ("TORUGroundRent", "TORULoan"):
                self.unsupported.add("ground rents and loans")
        for s in self.sets.values():
            s.growth.sort()
        if not all(c.supported for c in self.costs):
            self.unsupported.add("costs other than the generator's")


# ---- dates ----------------------------------------------------------------------------------


def decode(serial):
    d = datetime.date.fromordinal(serial + ORDINAL_OF_DAY_ZERO)
    return d.year, d.month, d.day


DAYS_IN_MONTH = (31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31)


def days_in_month(y, m):
    if m == 2 and (y % 4 == 0 and (y % 100 != 0 or y % 400 == 0)):
        return 29
    return DAYS_IN_MONTH[m - 1]


def encode(y, m, d):
    return datetime.date(y, m, d).toordinal() - ORDINAL_OF_DAY_ZERO


def add_months(serial, months, day=None):
    """The date months on, its day (or the given day) lowered to the month's end."""
    y, m, d = decode(serial)
    total = y * 12 + m - 1 + months
    ny, nm = divmod(total, 12)
    nm += 1
    return encode(ny, nm, min(d if day is None else day, days_in_month(ny, nm)))


def months_between(a, b):
    ya, ma, _ = decode(a)
    yb, mb, _ = decode(b)
    return 12 * (yb - ya) + mb - ma


def money(x):
    return round(x * 10000) / 10000


# ---- one unit's events ----------------------------------------------------------------------

START, RENT_START, REVIEW, UPLIFT, BREAK, END = range(6)


class Valuer:
    def __init__(self, f, rate):
        self.f = f
        self.vd = f.valuation_date
        self.end = f.end_date
        self.i = (1 + rate) ** 0.25 - 1
        self.v = 1 / (1 + self.i)
        self.periods = months_between(self.vd, self.end + 1) // 3
        self.period_starts = [add_months(self.vd, 3 * k) for k in range(self.periods + 1)]
        self.factor = [self.v ** k for k in range(self.periods + 1)]
        self.exit_factor = 1 / (1 + rate) ** (months_between(self.vd, self.end + 1) / 12)
        y, m, _ = decode(self.vd)
        self.vd_month = y * 12 + m - 1

    def period_of(self, d):
        """The run's period holding day d; None outside the hold period."""
        if d < self.vd or d > self.end:
            return None
        y, m, _ = decode(d)
        k = (y * 12 + m - 1 - self.vd_month) // 3
        if k >= self.periods:
            k = self.periods - 1
        if d < self.period_starts[k]:
            k -= 1
        return k

    def erv_at(self, u, s, d):
        amount = u.erv
        if not u.erv_growth or d < self.vd:
            return money(amount)
        d = min(d, self.end)
        rates = s.growth
        dated = [(rd, r) for rd, r in rates[1:] if rd and rd <= d]
        points = [(self.vd, rates[0][1] if rates else 0.0)] + dated + [(d, 0.0)]
        for (a, r), (b, _) in zip(points, points[1:]):
            amount *= (1 + r) ** (months_between(a, b) / 12.0)
        return money(amount)

    def events(self, u, s):
        """The unit's events in date order: [date, kind, rent]; rent None until set."""
        vd, end = self.vd, self.end
        erv = lambda d: self.erv_at(u, s, d)
        review = u.review_months
        if u.vacant:
            new_months, new_review = s.new_months, s.new_review_months
        elif s.same_as_old:
            new_months, new_review = u.months, review
        else:
            new_months, new_review = s.new_months, s.new_review_months
        build_to = add_months(add_months(end, s.void), review) + 1
        taken = None
        for d, selected in sorted(u.breaks):
            if selected and s.operate_breaks:
                taken = d
                break
        ev = []
        lease_start = u.start
        lease_end = u.end
        pattern = review
        projected = False
        while True:
            ev.append([lease_start, START, None, projected])
            first_review_from = lease_start
            if projected and s.rent_free > 0:
                rs = add_months(lease_start, s.rent_free)
                if rs < lease_end:
                    ev[-1][2] = 0.0
                    ev.append([rs, RENT_START, erv(lease_start), projected])
            d = first_review_from
            k = 1
            cut = False
            while True:
                nxt = add_months(first_review_from, pattern * k) if pattern > 0 else None
                if nxt is None or nxt >= lease_end:
                    break
                if taken is not None and nxt > taken and taken >= lease_start:
                    cut = True
                    break
                ev.append([nxt, REVIEW, None, projected])
                k += 1
            if taken is not None and lease_start <= taken < lease_end:
                cut = True
            if cut:
                ev.append([taken, BREAK, 0.0, projected])
                stop_at = taken
                taken = None
            else:
                if lease_end >= build_to and projected:
                    ev.append([lease_end, END, 0.0, projected])
                    break
                ev.append([lease_end, END, 0.0, projected])
                stop_at = lease_end
                if lease_end >= build_to:
                    break
            if not s.renew or new_months <= 0:
                break
            lease_start = stop_at + 1
            if stop_at < end:
                lease_start = add_months(lease_start, s.void)
            lease_end = add_months(lease_start, new_months) - 1
            pattern = new_review
            projected = True
            if lease_start > encode(2200, 1, 1):
                break
        taken_break = next((e[0] for e in ev if e[1] == BREAK), None)
        for d, amount in u.uplifts:
            # A break taken clears the uplifts after it.
            if taken_break is not None and d > taken_break:
                continue
            ev = [e for e in ev if not (e[0] == d and e[1] == REVIEW)]
            ev.append([d, UPLIFT, amount, False])
        ev.sort(key=lambda e: (e[0], e[1]))
        # Rents. The current lease's start, or its last event before the
        # valuation day, has the current rent; a renewal's events before that
        # day have none; later events take the rental value then.
        current = None
        for e in ev:
            if e[0] < vd and not e[3]:
                current = e
        previous = 0.0
        for e in ev:
            kind = e[1]
            if kind in (END, BREAK):
                e[2] = 0.0
            elif kind == START and not e[3]:
                e[2] = erv(e[0]) if u.vacant else u.rent
            elif e[0] < vd:
                e[2] = 0.0 if e[3] else u.rent
            elif kind == START:
                if e[2] is None:
                    e[2] = erv(e[0])
            elif kind == REVIEW:
                r = erv(e[0])
                if u.upward_only and r < previous:
                    r = previous
                e[2] = r
            previous = e[2]
        return ev

    # ---- the unit's flows

    def value_unit(self, u):
        s = self.f.sets.get(u.set_id)
        if s is None:
            return 0.0, 0.0
        ev = self.events(u, s)
        dates = [e[0] for e in ev]

        def in_force(d):
            """The last event on or before day d."""
            lo, hi = 0, len(dates)
            while lo < hi:
                mid = (lo + hi) // 2
                if dates[mid] <= d:
                    lo = mid + 1
                else:
                    hi = mid
            return lo - 1

        flows = [0.0] * self.periods
        step = 1 if u.monthly else 3
        share = step / 12.0
        # Rent: payments from each lease's start, every step months, while the lease runs.
        starts = [i for i, e in enumerate(ev) if e[1] == START]
        for n, i in enumerate(starts):
            ls = ev[i][0]
            j = i + 1
            while j < len(ev) and ev[j][1] not in (END, BREAK):
                j += 1
            le = ev[j][0] if j < len(ev) else OPEN_END
            _, _, day = decode(ls)
            k = 0
            d = ls
            while d < le and d <= self.end:
                p = self.period_of(d)
                if p is not None:
                    at = in_force(d)
                    e = ev[at]
                    if e[1] in (END, BREAK) and e[0] == d and at > 0:
                        e = ev[at - 1]
                    flows[p] += e[2] * share
                k += step
                d = add_months(ls, k, day)
        exit_costs = self.unit_costs(u, s, ev, in_force, flows)
        # Exit: the rent in force after the hold period, and later steps, for ever.
        exit_value = 0.0
        start = self.end + 1
        steps = []
        at = in_force(start)
        rent_now = ev[at][2] if at >= 0 else 0.0
        steps.append((start, rent_now))
        for e in ev[at + 1:]:
            steps.append((e[0], e[2]))
        # A renewed lease is taken to run on: the last lease end ends nothing.
        if len(steps) > 1 and steps[-1][1] == 0.0 and ev[-1][1] == END:
            steps.pop()
        for n, (a, amount) in enumerate(steps):
            if amount == 0:
                continue
            b = steps[n + 1][0] if n + 1 < len(steps) else OPEN_END
            periods = months_between(a, b + 1) / 3
            to_start = months_between(start, a) / 3 - 1
            exit_value += amount / 4 * (1 - self.v ** periods) / self.i * self.v ** to_start
        return flows, (exit_value + exit_costs) * self.exit_factor, ev

    def cost_amount(self, c, u, s, ev, in_force, d):
        """One payment of a per-unit cost on day d."""
        if c.formula == "cftRentPerc":
            at = in_force(d)
            return c.rent_share * (ev[at][2] if at >= 0 else 0.0)
        if c.formula == "cftERVPerc":
            return c.erv_share * self.erv_at(u, s, d)
        return c.amount

    def unit_costs(self, u, s, ev, in_force, flows):
        """Takes the unit's per-unit costs from flows; gives their exit value."""
        start, end = self.vd, self.end
        exit_value = 0.0

        def first_from(kinds, x):
            for e in ev:
                if e[0] >= x and e[1] in kinds:
                    return e
            return None

        for c in self.f.costs:
            if c.kind == "actUnitLet":
                at = in_force(start)
                letting = ev[at] if at >= 0 and ev[at][1] not in (END, BREAK) else first_from((START,), start)
                first_payment = None
                while letting is not None:
                    l = letting[0]
                    if l > end:
                        break
                    defer = add_months(l, c.deferral + 1)
                    ends = first_from((END, BREAK), l)
                    limit = ends[0] if ends else None
                    target = min(start, end + 1) if limit is None else min(start, end + 1, limit + 1)
                    day = decode(l)[2]
                    n, d = 0, l
                    while d < target:
                        n += c.months
                        d = add_months(l, n, day)
                    while d <= end and (limit is None or d <= limit):
                        if d >= start and d >= defer:
                            if first_payment is None:
                                first_payment = d
                            flows[self.period_of(d)] -= money(money(self.cost_amount(c, u, s, ev, in_force, d)))
                        n += c.months
                        d = add_months(l, n, day)
                    letting = first_from((START,), max(d, l + 1))
                if c.capital:
                    # Paid for ever from the day the hold period ends, at its rate then.
                    per_year = self.cost_amount(c, u, s, ev, in_force, end) * 12.0 / c.months
                    to_start = months_between(end, first_payment) / 3 if first_payment and first_payment > end else 0
                    yp = 1 / (self.i + self.i / ((1 + self.i) ** 999 - 1))
                    exit_value -= per_year / 4 * yp * self.v ** (to_start - 1)  # in advance
            elif c.kind == "actUnitVacant":
                frm = start - 1 if u.vacant else start
                at = in_force(frm)
                if at >= 0:
                    ends = ev[at] if ev[at][1] in (END, BREAK) else first_from((END, BREAK), frm)
                    v = ends[0] if ends else 0
                    if v > 0:
                        relet = first_from((START,), v)
                        if relet and relet[0] - v < 28:
                            v = 0
                else:
                    v = frm
                while 0 < v <= end:
                    if v < frm:
                        ends = first_from((END, BREAK), frm)
                        v = ends[0] if ends else 0
                        continue
                    day = decode(v)[2]
                    defer = add_months(v, c.deferral + 1)
                    relet = first_from((START,), v)
                    n, d = 0, v
                    while d <= end and (relet is None or d < relet[0]):
                        if d >= frm and d >= defer and not self.reletting_day(ev, in_force, d):
                            flows[self.period_of(d)] -= money(money(self.cost_amount(c, u, s, ev, in_force, d)))
                            break
                        n += 1
                        d = add_months(v, n, day)
                    ends = first_from((END, BREAK), max(d, v + 1))
                    v = ends[0] if ends else 0
        return exit_value

    @staticmethod
    def reletting_day(ev, in_force, d):
        at = in_force(d)
        return (at >= 0 and ev[at][0] == d and ev[at][1] in (END, BREAK) and at + 1 < len(ev)
                and ev[at + 1][0] == d + 1)

    def estate_costs(self):
        """The discounted one-off and periodic costs of the estate itself."""
        value = 0.0
        for c in self.f.costs:
            if c.kind != "actFromDate":
                continue
            day = decode(c.start)[2]
            for n in range(c.payments):
                d = add_months(c.start, n * c.months, day)
                p = self.period_of(d)
                if p is not None:
                    value -= money(money(c.amount)) * self.factor[p]
        return value

    def value(self):
        total = 0.0
        flows_all = [0.0] * self.periods
        for u in self.f.units:
            flows, exit_value, _ = self.value_unit(u)
            for k, x in enumerate(flows):
                flows_all[k] += x
            total += exit_value
        total += sum(x * self.factor[k] for k, x in enumerate(flows_all))
        return total + self.estate_costs()


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("file")
    parser.add_argument("--rate", type=float, default=0.08)
    parser.add_argument("--repeat", type=int, default=1)
    args = parser.parse_args(argv)
    f = File(args.file)
    if f.unsupported:
        print("not modelled: " + ", ".join(sorted(f.unsupported)), file=sys.stderr)
    times = []
    value = 0.0
    for _ in range(max(1, args.repeat)):
        t0 = time.process_time()
        value = Valuer(f, args.rate).value()
        times.append(time.process_time() - t0)
    times.sort()
    print(f"time_s={times[len(times) // 2]:.6f}")
    print(f"value={value:.4f}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
