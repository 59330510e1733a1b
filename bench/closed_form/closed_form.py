#!/usr/bin/env python3
"""A yardstick for the engine's speed: the discounted cash flow of a saved
valuation file (.okf) worked out in closed form, in plain Python, as the
engine's run from the objects' yields values it at one rate
(bench_closed_form sets the two side by side).

It lays what the benchmark generator writes: rents, reviews (upwards only
where the lease says), fixed uplifts, breaks taken or held, lease ends,
letting voids and rent-free re-lettings, per-unit costs while let and while
void, and the estate's one-off costs, quarterly in advance over the hold
period. Each run of equal payments is discounted in closed form, and each
unit's exit value is its rent after the hold period for ever (a renewed lease
runs on), at the same rate, discounted to the valuation date.

  closed_form.py FILE [--rate R] [--repeat N]

prints the valuation's CPU time in seconds (the median of N runs; reading the
file not counted) and the value at rate R (8 % by default). What the
generator never writes (ground rents, loans, user-defined events, dual
rates, other kinds of cost) is named on stderr and left out.
"""

import argparse
import datetime
from bisect import bisect_right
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
    __slots__ = ("id", "parent", "rent", "start", "end", "months", "review_months", "vacant", "monthly", "set_id",
                 "upward_only", "erv", "erv_growth", "breaks", "uplifts")


class Cost:
    """An advanced cost: per unit while let or while void, or from a date."""

    def __init__(self, fields):
        self.parent = fields.get("ParentID", "")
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
            and (self.kind != "actUnitLet" or (fields.get("LetCostPaymentInterval") != "lpiSingle"
                                               and self.formula != "cftERVPerc"))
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
        self.costs = []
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
                        fields.get("ValuationInAdvanceOrArrears") != "valInAdvance" or \
                        month_and_day(self.valuation_date)[1] > 28:
                    self.unsupported.add("cash flow periods other than quarterly in advance from a day before the 29th")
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
                u.parent = parent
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
# A day is the engine's serial number; a month is an index into MONTH_START.


def _month_starts(first_year, last_year):
    starts = []
    day = datetime.date(first_year, 1, 1).toordinal() - ORDINAL_OF_DAY_ZERO
    for y in range(first_year, last_year + 1):
        for m in range(1, 13):
            starts.append(day)
            day += 29 if m == 2 and (y % 4 == 0 and (y % 100 != 0 or y % 400 == 0)) else \
                (31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31)[m - 1]
    starts.append(day)
    return starts


MONTH_START = _month_starts(1900, 3100)
LAST_PROJECTED_DAY = datetime.date(2200, 1, 1).toordinal() - ORDINAL_OF_DAY_ZERO


def month_and_day(serial):
    mi = bisect_right(MONTH_START, serial) - 1
    return mi, serial - MONTH_START[mi] + 1


def day_in(mi, day):
    """The day of month mi, lowered to the month's end."""
    start = MONTH_START[mi]
    return start + min(day, MONTH_START[mi + 1] - start) - 1


def add_months(serial, months, day=None):
    """The date months on, its day (or the given day) lowered to the month's end."""
    mi, d = month_and_day(serial)
    return day_in(mi + months, d if day is None else day)


def months_between(a, b):
    return month_and_day(b)[0] - month_and_day(a)[0]


def money(x):
    return round(x * 10000) / 10000


def count_before(mi0, day, step, x):
    """How many payments, from month mi0 on day `day` every `step` months, fall before day x."""
    mx, dx = month_and_day(x)
    return count_before_month(mi0, day, step, mx, dx)


def count_before_month(mi0, day, step, mx, dx):
    """count_before for day dx of month mx."""
    k = mx - mi0
    if k < 0:
        return 0
    n = -(-k // step)
    if k % step == 0 and min(day, MONTH_START[mx + 1] - MONTH_START[mx]) < dx:
        n += 1
    return n


# ---- valuing ----------------------------------------------------------------------------------

# A break held is one the landlord does not take: the lease runs on.
START, RENT_START, REVIEW, UPLIFT, BREAK, HELD_BREAK, END = range(7)


class Valuer:
    def __init__(self, f, rate):
        self.f = f
        self.vd = f.valuation_date
        self.end = f.end_date
        self.i = (1 + rate) ** 0.25 - 1
        self.v = 1 / (1 + self.i)
        self.vd_month, self.vd_day = month_and_day(self.vd)
        self.periods = months_between(self.vd, self.end + 1) // 3
        self.factor = [self.v ** k for k in range(self.periods + 1)]
        # Sums of the factors: by period, and by month of the run (three a period).
        self.by_period = [0.0]
        for x in self.factor[:self.periods]:
            self.by_period.append(self.by_period[-1] + x)
        self.by_month = [0.0]
        for u in range(3 * self.periods):
            self.by_month.append(self.by_month[-1] + self.factor[u // 3])
        self.exit_factor = 1 / (1 + rate) ** (months_between(self.vd, self.end + 1) / 12)
        self.yp_for_ever = 1 / (self.i + self.i / ((1 + self.i) ** 999 - 1))
        self.growth = {}  # growth factors by settings and month

    def period_of(self, d):
        """The run's period holding day d; None outside the hold period."""
        mi, day = month_and_day(d)
        p = (mi - self.vd_month - (day < self.vd_day)) // 3
        return p if 0 <= p < self.periods else None

    def run_factor(self, mi0, day, step, ja, jb):
        """The discount factors of payments ja to jb - 1 of a run, those in the hold period."""
        if jb <= ja:
            return 0.0
        c = mi0 - self.vd_month - (min(day, 28) < self.vd_day)
        if step == 3:
            pa = max(0, min(c // 3 + ja, self.periods))
            pb = max(0, min(c // 3 + jb, self.periods))
            return self.by_period[pb] - self.by_period[pa]
        if step == 1:
            n = 3 * self.periods
            return self.by_month[max(0, min(c + jb, n))] - self.by_month[max(0, min(c + ja, n))]
        total = 0.0
        for j in range(ja, jb):
            p = self.period_of(day_in(mi0 + j * step, day))
            if p is not None:
                total += self.factor[p]
        return total

    def erv_at(self, u, s, d):
        """The unit's rental value on day d, grown by whole months at the set's rates."""
        amount = u.erv
        if not u.erv_growth or d < self.vd:
            return money(amount)
        d = min(d, self.end)
        cache = self.growth.setdefault(id(s), {})
        mi = month_and_day(d)[0]
        factors = cache.get(mi)
        if factors is None:
            rates = s.growth
            dated = [(rd, r) for rd, r in rates[1:] if rd and rd <= d]
            points = [(self.vd, rates[0][1] if rates else 0.0)] + dated + [(d, 0.0)]
            factors = [(1 + r) ** (months_between(a, b) / 12.0) for (a, r), (b, _) in zip(points, points[1:])]
            cache[mi] = factors
        for x in factors:
            amount *= x
        return money(amount)

    def events(self, u, s):
        """The unit's events in date order: [date, kind, rent, projected]."""
        vd, end = self.vd, self.end
        review = u.review_months
        if u.vacant:
            new_months, new_review = s.new_months, s.new_review_months
        elif s.same_as_old:
            new_months, new_review = u.months, review
        else:
            new_months, new_review = s.new_months, s.new_review_months
        build_to = add_months(add_months(end, s.void), review) + 1
        taken = None
        held = []
        for d, selected in sorted(u.breaks):
            if selected and s.operate_breaks:
                taken = d
            else:
                held.append(d)
            if selected:
                break
        ev = []
        lease_start = u.start
        lease_end = u.end
        pattern = review
        projected = False
        while True:
            ev.append([lease_start, START, None, projected])
            if projected and s.rent_free > 0:
                rs = add_months(lease_start, s.rent_free)
                if rs < lease_end:
                    ev[-1][2] = 0.0
                    ev.append([rs, RENT_START, self.erv_at(u, s, lease_start), projected])
            k = 1
            cut = False
            while pattern > 0:
                nxt = add_months(lease_start, pattern * k)
                if nxt >= lease_end:
                    break
                if taken is not None and lease_start <= taken < nxt:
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
                ev.append([lease_end, END, 0.0, projected])
                stop_at = lease_end
                if lease_end >= build_to:
                    # The current lease is renewed the next day; nothing more is laid.
                    if not projected and s.renew and new_months > 0:
                        renewal = lease_end + 1
                        if lease_end < end:
                            renewal = add_months(renewal, s.void)
                        ev.append([renewal, START, None, True])
                    break
            if not s.renew or new_months <= 0:
                break
            lease_start = stop_at + 1
            if stop_at < end:
                lease_start = add_months(lease_start, s.void)
            lease_end = add_months(lease_start, new_months) - 1
            pattern = new_review
            projected = True
            if lease_start > LAST_PROJECTED_DAY:
                break
        taken_break = next((e[0] for e in ev if e[1] == BREAK), None)
        for d, amount in u.uplifts:
            # A break taken clears the uplifts after it.
            if taken_break is not None and d > taken_break:
                continue
            ev = [e for e in ev if not (e[0] == d and e[1] == REVIEW)]
            ev.append([d, UPLIFT, amount, False])
        ev += [[d, HELD_BREAK, None, False] for d in held]
        ev.sort(key=lambda e: (e[0], e[1]))
        # Rents. The current lease's events before the valuation day have the
        # current rent; a renewal's have none; later events take the rental
        # value then, at reviews upwards only when the lease says so.
        previous = 0.0
        for e in ev:
            kind = e[1]
            if kind in (END, BREAK):
                e[2] = 0.0
            elif kind == START and not e[3]:
                e[2] = self.erv_at(u, s, e[0]) if u.vacant else u.rent
            elif e[0] < vd:
                e[2] = 0.0 if e[3] else u.rent
            elif kind == START:
                if e[2] is None:
                    e[2] = self.erv_at(u, s, e[0])
            elif kind == HELD_BREAK:
                e[2] = previous
            elif kind == REVIEW:
                r = self.erv_at(u, s, e[0])
                if u.upward_only and r < previous:
                    r = previous
                e[2] = r
            previous = e[2]
        for e in ev:
            e.append(e[2])  # e[4]: the rent a cost on rent sees
        for e in ev:
            e.append(e[2])  # e[5]: the rent the exit value sees
        return ev

    def value_unit(self, u):
        """The unit's discounted flows, its exit value and its costs' exit value."""
        s = self.f.sets.get(u.set_id)
        if s is None:
            return 0.0, 0.0, 0.0
        ev = self.events(u, s)
        dates = [e[0] for e in ev]
        months = [month_and_day(d) for d in dates]
        step = 1 if u.monthly else 3
        share = step / 12.0
        flows = 0.0
        # Rent: paid from each lease's start every step months while the lease
        # runs, at the rent of the event in force on the day.
        for i, e in enumerate(ev):
            if e[1] != START:
                continue
            j = i + 1
            while j < len(ev) and ev[j][1] not in (END, BREAK):
                j += 1
            mi0, day = months[i]
            for a in range(i, j):
                rent = ev[a][2]
                if rent:
                    ja = count_before_month(mi0, day, step, *months[a])
                    jb = count_before_month(mi0, day, step, *months[a + 1]) if a + 1 < len(ev) else 1 << 30
                    flows += rent * share * self.run_factor(mi0, day, step, ja, jb)
        costs_flows, exit_costs = self.unit_costs(u, s, ev, dates, months)
        flows -= costs_flows
        # Exit: the rent in force after the hold period, and later steps, for
        # ever: a renewed lease runs on, so the last lease end ends nothing.
        start = self.end + 1
        at = bisect_right(dates, start) - 1
        steps = [(start, ev[at][5] if at >= 0 else 0.0)]
        steps += [(e[0], e[5]) for e in ev[at + 1:]]
        if len(steps) > 1 and steps[-1][1] == 0.0 and ev[-1][1] == END:
            steps.pop()
        # A day without rent before a new lease the next day is no step.
        steps = [x for n, x in enumerate(steps)
                 if not (x[1] == 0 and n + 1 < len(steps) and steps[n + 1][0] == x[0] + 1)]
        steps = [x for n, x in enumerate(steps) if n == 0 or x[1] != steps[n - 1][1]]
        exit_value = 0.0
        for n, (a, amount) in enumerate(steps):
            if amount == 0:
                continue
            b = steps[n + 1][0] if n + 1 < len(steps) else OPEN_END
            periods = months_between(a, b + 1) / 3
            to_start = months_between(start, a) / 3 - 1
            exit_value += amount / 4 * (1 - self.v ** periods) / self.i * self.v ** to_start
        return flows, exit_value * self.exit_factor, exit_costs * self.exit_factor

    def cost_amount(self, c, u, s, ev, dates, d):
        """One payment of a per-unit cost on day d."""
        if c.formula == "cftRentPerc":
            at = bisect_right(dates, d) - 1
            return c.rent_share * (ev[at][4] if at >= 0 else 0.0)
        if c.formula == "cftERVPerc":
            return c.erv_share * self.erv_at(u, s, d)
        return c.amount

    def unit_costs(self, u, s, ev, dates, months):
        """The discounted per-unit costs of the unit, and their exit value."""
        start, end = self.vd, self.end
        flows = 0.0
        exit_value = 0.0

        def first_from(kinds, x):
            for k, e in enumerate(ev):
                if e[0] >= x and e[1] in kinds:
                    return k
            return None

        for c in self.f.costs:
            if c.parent != u.parent:
                continue
            if c.kind == "actUnitLet":
                at = bisect_right(dates, start) - 1
                letting = at if at >= 0 and ev[at][1] not in (END, BREAK) else first_from((START,), start)
                first_payment = None
                while letting is not None:
                    l = ev[letting][0]
                    if l > end:
                        break
                    mi0, day = months[letting]
                    ends = first_from((END, BREAK), l)
                    last = end if ends is None else min(end, ev[ends][0])
                    ja = max(count_before(mi0, day, c.months, start),
                             count_before(mi0, day, c.months, add_months(l, c.deferral + 1)))
                    jb = count_before(mi0, day, c.months, last + 1)
                    if ja < jb and first_payment is None:
                        first_payment = day_in(mi0 + ja * c.months, day)
                    # Paid at the rent of the event in force on the day.
                    for a in range(letting, len(ev) if ends is None else ends + 1):
                        if c.formula == "cftRentPerc":
                            amount = money(money(c.rent_share * ev[a][4]))
                        else:
                            amount = money(money(self.cost_amount(c, u, s, ev, dates, ev[a][0])))
                        if not amount:
                            continue
                        lo = max(ja, count_before_month(mi0, day, c.months, *months[a]))
                        hi = jb if a + 1 >= len(ev) else min(jb, count_before_month(mi0, day, c.months, *months[a + 1]))
                        flows += amount * self.run_factor(mi0, day, c.months, lo, hi)
                    after = day_in(mi0 + jb * c.months, day)
                    letting = first_from((START,), max(after, l + 1))
                if c.capital:
                    # Paid for ever from the day the hold period ends, at its rate then.
                    per_year = self.cost_amount(c, u, s, ev, dates, end) * 12.0 / c.months
                    to_start = months_between(end, first_payment) / 3 if first_payment and first_payment > end else 0
                    exit_value -= per_year / 4 * self.yp_for_ever * self.v ** (to_start - 1)  # in advance
            elif c.kind == "actUnitVacant":
                # One payment a void, a month after the lease ends, unless re-let within 28 days.
                frm = start - 1 if u.vacant else start
                at = bisect_right(dates, frm) - 1
                if at >= 0:
                    ends = at if ev[at][1] in (END, BREAK) else first_from((END, BREAK), frm)
                    v = ev[ends][0] if ends is not None else 0
                    if v > 0:
                        relet = first_from((START,), v)
                        if relet is not None and ev[relet][0] - v < 28:
                            v = 0
                else:
                    v = frm
                while 0 < v <= end:
                    if v < frm:
                        ends = first_from((END, BREAK), frm)
                        v = ev[ends][0] if ends is not None else 0
                        continue
                    mi0, day = month_and_day(v)
                    defer = add_months(v, c.deferral + 1)
                    relet = first_from((START,), v)
                    n, d = 0, v
                    while d <= end and (relet is None or d < ev[relet][0]):
                        if d >= frm and d >= defer and not self.reletting_day(ev, dates, d):
                            flows += money(money(self.cost_amount(c, u, s, ev, dates, d))) * self.factor[self.period_of(d)]
                            break
                        n += 1
                        d = day_in(mi0 + n, day)
                    ends = first_from((END, BREAK), max(d, v + 1))
                    v = ev[ends][0] if ends is not None else 0
        return flows, exit_value

    @staticmethod
    def reletting_day(ev, dates, d):
        at = bisect_right(dates, d) - 1
        return (at >= 0 and ev[at][0] == d and ev[at][1] in (END, BREAK) and at + 1 < len(ev)
                and ev[at + 1][0] == d + 1)

    def estate_costs(self):
        """The discounted costs of the estate itself, paid from a date."""
        value = 0.0
        for c in self.f.costs:
            if c.kind != "actFromDate":
                continue
            mi0, day = month_and_day(c.start)
            for n in range(c.payments):
                p = self.period_of(day_in(mi0 + n * c.months, day))
                if p is not None:
                    value -= money(money(c.amount)) * self.factor[p]
        return value

    def value(self):
        total = self.estate_costs()
        for u in self.f.units:
            flows, exit_value, exit_costs = self.value_unit(u)
            total += flows + exit_value + exit_costs
        return total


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
