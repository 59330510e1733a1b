/*
 * Holds the constant parts of an exchange file as tables in code: the columns of each description
 * section and the configuration block with its stamp-duty tables. Column lists are typed as
 * blank-separated text, cut up by Split, extended by Numbered and Join, and kept for the life of
 * the program behind TolvarDescriptions, which TolvarColumns searches. TolvarConfiguration builds
 * its lines anew on each call and passes its values through Record, which quotes them as
 * SplitTolvarValues expects. Order matters throughout, since a record holds its values by position
 * and not by name.
 */
#include "data/exchange/TolvarLayout.h"

#include <sstream>

#include "data/exchange/TolvarFormat.h"
#include "platform/SysUtils.h"

namespace {

// Cuts at blanks, so it can give neither an empty entry nor one with a blank inside. Where a list
// runs over several adjacent string literals, each but the last must end in a blank, or the names
// on either side of the join fuse into one.
std::vector<std::string> Split(const std::string& AColumns) {
  std::vector<std::string> columns;
  std::istringstream in(AColumns);
  std::string column;
  while (in >> column) columns.push_back(column);
  return columns;
}

// NAME1 .. NAMEn for each of the patterns, pattern by pattern within a number.
std::vector<std::string> Numbered(const std::vector<std::string>& APatterns, int AFrom, int ATo) {
  // Both ends are included. INT#_DEB, INT#_CRED and INT#_MTHS from 1 to 5 give INT1_DEB,
  // INT1_CRED, INT1_MTHS, INT2_DEB and so on, 15 names in all.
  std::vector<std::string> columns;
  for (int i = AFrom; i <= ATo; ++i)
    for (const std::string& p : APatterns) columns.push_back(StringReplace(p, "#", IntToStr(i)));
  return columns;
}

// Keeps the order of the parts, so a numbered run can stand in the middle of a list of plain
// names.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> AParts) {
  std::vector<std::string> all;
  for (const auto& part : AParts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

using TDescriptions = std::vector<std::pair<std::string, std::vector<std::string>>>;

// The place of a name in its list is what ties it to a value: ParseTolvarSections gives the first
// value of a record the first column, and so on. Adding, removing or moving a name therefore
// shifts the meaning of every value after it. The versions share these lists except where AVersion
// is tested, and any version other than Tolvar204 gets the 203 form.
TDescriptions MakeDescriptions(TTolvarVersion AVersion) {
  TDescriptions d;
  d.emplace_back(
      "[PORTFOLIO_HEADER]",
      Split("PORT_ID INSTALLATION_ID SORT_CODE CREATOR_ID PORT_NAME PORTFOLIO_DIR NOTES RESTRICT_ACCESS "
            "NO_OF_PROP_AT_VAL VALUATION_DATE MANAGED_BY CONTACT_NO VALRULES_ID FEES_AT_PROP_LEVEL "
            "AGENT_FEE LEGAL_FEE STAMP_SETUP VAT_RATE ELECTED_FOR_VAT VENDOR_FEE VENDOR_FEE_ROUND "
            "GROSS_VALUE NET_VALUE SAY_VALUE INITIAL_YIELD EQUIV_YIELD REVN_YIELD RUNNING_COSTS "
            "CAPITAL_COSTS ACQUI_COSTS LAST_IRR PREV_VALUE DFLT_TEMPLATE_ID LAST_USER LAST_UPDATED "
            "CURRENCY_CODE DEFAULT_CURRENCY_SCENARIO CATEGORY"));
  d.emplace_back(
      "[PROPERTY_HEADER]",
      Split("PORT_ID PROP_ID INSTALLATION_ID SORT_CODE MAST_USE_ID SUB_USE_ID NAME ADDRESS_1 ADDRESS_2 "
            "DISTRICT TOWN COUNTY COUNTRY CURRENCY_CODE REGION_ID POSTCODE IS_ACTIVE MEASURE_TYPE NOTES "
            "VALRULES_ID EQUITY_OWNED BOOK_VALUE BOOK_VALUE_DATE VALUATION_DATE AGENT_FEE LEGAL_FEE "
            "VAT_RATE ELECTED_FOR_VAT STAMP_SETUP VENDOR_FEE VENDOR_FEE_ROUND LOT_NO SAY_VALUE "
            "KEEP_SAY_VALUE GROSS_VALUE EQUIV_YIELD INITIAL_YIELD REVN_YIELD LAST_IRR LAST_USER "
            "LAST_UPDATED RUNNING_COSTS CAPITAL_COSTS ACQUI_COSTS APPLY_PURCH PURCH_PRICE PURCH_DATE "
            "APPLY_SALE CALC_SALE SALE_PRICE SALE_DATE RENT_GROWTH_ID TENANTS_ACCT_ID COSTS_ACCT_ID "
            "ACQ_ACCT_ID SRC_TEMPLATE_ID MASTER_PRIME_A RATEABLE_VALUE PROP_PROB_PC RENT_PAY_CYCLE "
            "MANAGEMENT_CODE UPRN PURCH_ENABLEMENT STAMP_ENABLEMENT"));
  // This name is the one written in a file. NormaliseTolvarText changes it to [TENANT_HEADER] on
  // reading, so these columns end up naming the values of [TENANT] sections. A lookup through
  // TolvarColumns still needs the name as it stands here.
  d.emplace_back(
      "[PROPINT_HEADER]",
      Split("INTER_ID PARENT_ID INSTALLATION_ID PORT_ID PROP_ID NAME IS_ACTIVE INT_TYPE STATUS_ID "
            "COVENANT_ID OTHCOV_ID SIC_CODE REG_NO MANUAL_ORDER USE_ID UNIT_DESCRIPTION SORT_CODE NOTES "
            "LAST_USER LAST_UPDATED ALLOW_VALUE_OVERRIDE VALUE_OVERRIDE ITZA TOTAL_AREA APPORTION_BY "
            "GLVAL_AS_RENT_REDUCT IPD_ACTIVITY_CODE"));
  d.emplace_back(
      "[LEASE_HEADER]",
      Split("PROPINT_ID VOID_PRE VOID_POST LEASE_START_DATE LEASE_END_DATE TERM_YRS TERM_MTHS TERM_DAYS "
            "REVIEW_CYCLE RENTAL_VALUE ERV_UPDATE STATUS OUTSTANDING_RR ASSUMED_RENT HOLDING_OVER "
            "HOLDING_OVER_RENT REVN_RRCYCLE UPWARDS_ONLY PEPPERCORN VALRULES_ID GROUP_ID "
            "FIXED_BASE_GROUND_RENT "
            "MINIMUM_GROUND_RENT RENTS_MONTHLY TURNOVER ON_REVERSION REVERSION_VALUE BREAK_1 BREAK_2 BREAK_3 "
            "BREAK_4 BREAK_5 BREAKON_NUM BTYPE_1 BTYPE_2 BTYPE_3 BTYPE_4 BTYPE_5 PAYDAY_TYPE PAYDAY_DAY "
            "PAYDAY_MONTH PAYDAY_AA ANNUAL_TURNOVER TURNOVER_THRESHHOLD TURNOVER_GROWTH GEARED "
            "GEAR_ERV_WHEN_ZERO GEARED_TO_SS GEARED_TO_RV GEARED_TO_PR GEARED_TO_SS_PERC GEARED_TO_SS_OVER "
            "GEARED_TO_RV_PERC GEARED_TO_RV_OVER GEARED_TO_PR_PERC GEARED_TO_PR_OVER MINIMUM_RENT "
            "PERC_TURNOVER TENANT_GEARING TENANT_GEARING_PC LEASETYPE OCCUPATION_TYPE RENT_GROWTH_ID "
            "FOLLOWING_LEASE TS_IGNORE TS_BASIS TS_MANDATE TS_ERVGROWTH TS_SINKINGFUND TS_SINKINGFUND_TAX "
            "REVERSION_DISC_RATE REVN_RENT_FREE TENT_PROB_PC GEARED_TO_NET_RENTS INDEXATION_OPTION "
            "INDEXATION_RATE REVN_INDEXATION_OPTION REVN_INDEXATION_RATE REVN_TERM_DAYS REVN_TERM_MTHS "
            "REVN_TERM_YRS REVN_VOID_POST REVN_RENEWAL_TYPE BREAKPENALTY_1 BREAKPENALTY_2 BREAKPENALTY_3 "
            "BREAKPENALTY_4 BREAKPENALTY_5 TO_AUDIT_DATE TO_BASE_RENT_AMOUNT TO_BASE_RENT_DATE "
            "TO_BASE_RENT_GROWTH TO_CALCULATION_MODE TO_RENEWAL TO_RENT_CALC_MODE MINIMUM_UPLIFT_MODE "
            "TO_RENEWAL_BASE_RENT_PERC TO_RENEWAL_BASE_RENT_MODE"));
  d.emplace_back("[CLASS_HEADER]", Split("PROP_ID CLASS_ID DESCRIPTION USE_ID RANK_ID ERV_RATE"));
  // 60 columns: 24 plain names, 14 for the CAP ranges and digits, 2 plain, 14 for the ERV ranges
  // and digits, and 6 plain. The rules records in TolvarConfiguration have the same number of
  // values.
  d.emplace_back(
      "[VALRULES_HEADER]",
      Join({Split("RULES_ID USE_DEF_VAL_TAB VALUATION_TABLES USE_DEF_SINK_FUND SINK_FUND TAX_ON_SINK_FUND "
                  "TR_REV_ON_EXP_ONLY IY_EY_EQUALS_IY EXTRA_CALC_UTS_RATE EXTRA_CALC_COST_EY "
                  "ALLOW_FREE_SINK_FUND "
                  "DOUBLE_SINK_FUND_CORR RESULT_YIELDS_NOT_RC ROUND_VAL_RESULT FEES_BEFORE_CAP_COSTS "
                  "FORCE_NEG_ACQ_FEES_TO_0 USE_MARGINAL_RATE USE_DEFAULT_INDEX_RATE INDEXATION_ID "
                  "USE_DEFAULT_YIELD_CALC BASE_YIELD_VALUE SUB_CAP_YIELD_VALUE SUB_FEE_YIELD_VALUE "
                  "CAP_USE_DEFAULT_ROUNDING"),
            Numbered({"CAP_RRANGE_#", "CAP_RDIGIT_#"}, 1, 7),
            Split("CAP_FORCE_ROUNDING_UP ERV_USE_DEFAULT_ROUNDING"),
            Numbered({"ERV_RRANGE_#", "ERV_RDIGIT_#"}, 1, 7),
            Split("ERV_FORCE_ROUNDING_UP EQVYLD_CALC_FROM_SAY ACQFEE_ON_SAY_VALUE ERV_ON_ZERO_RENT "
                  "USE_REVN_YLD_ON_REVIEW ERV_IN_IYVAL")}));
  d.emplace_back(
      "[VALSET_HEADER]",
      Split("ID PORT_ID PROP_ID PROPINT_ID LABEL LINK_ID METHOD_ID METH_YLD1 METH_YLD2 TOPSLICE DCFEXIT"));
  // Read back as [AREAS_HEADER] after normalisation, so it describes [AREAS] sections.
  d.emplace_back(
      "[AREA_HEADER]",
      Split("PROP_ID TENT_ID ORDER_ID AREA_ID ZONE LINE_TYPE LABEL CLASS_ID NO_OF_UNITS WIDTH DEPTH AREA "
            "BREAK_BACK ZONE_ADJUSTED UNIT_RENT ERV_RATE ERV ADJ_PC FLOOR PRIMARY_PART"));
  d.emplace_back(
      "[COSTS_HEADER]",
      Split("PROP_ID INTER_ID COST_ID ORDER_ID LABEL COST_CATEGORY ACCOUNT_REF NOTES TENANT_LEVEL "
            "APPLY_DCF APPLY_TV COST_TYPE REVENUE COST_START_OPTION COST_START_DATE DELAY WHEN_RENT_PAID "
            "REPEAT_EVERY UNTIL_CODE UNTIL_MONTHS CALC_COST_EXIT_VALUE DCF_DISC_RATE TV_DISC_RATE "
            "AMOUNT_CODE FIXED_AMOUNT AMT_PER_AREA PERC_OF_ERV PERC_OF_RP INIT_PERC_OF_ERV "
            "INIT_PERC_OF_RP INFLATION_ID LOAN_ID APPLY_LOAN_OR_EQUITY COST_DESCRIBED_ANNUALLY "
            "APPLY_VAT VAT_RATE FINANCE_ONLY USE_BREAK_PENALTY"));
  d.emplace_back(
      "[DCF_HEADER]",
      Split(
          "PORT_ID PROP_ID YRS MTHS DAYS IRR NPV RESIDUAL_GROWTH CAP_RUN_COSTS INC_DEVFILE INC_INTEREST "
          "INC_DEVREVENUE DEVFILE GROWTH_TYPE GROWTH_FILE RENT_GROWTH_ID EXIT_TYPE EXIT_RATE1 EXIT_RATE2 "
          "EXIT_RATE3 EXIT_RATE4 EXIT_RATE5 EXIT_TOPSLICE EXIT_SPECIFIC_SUM EXIT_DISPOSAL_FEE EXIT_PURCH_FEE "
          "TABLE_CYCLE_START INC_REGION INC_SECTOR ON_EQUITY IGNORE_INT_IN_CALCS LOAN_ID IGNORE_ACQ_FEES "
          "ACQ_LOAN_LIST ENABLE_LOANS ALIGN_DISCOUNT EXIT_METHOD TARGET_MODE TARGET_VALUE TARGET_IRR "
          "NET_EXIT_RATE EXT_EXIT_FILE EXT_GROWTH_FILE USE_PROP_FEES DCF_PROB_PC DCF_PROB_TYPE "
          "ANAL_APPLY_EXIT_CAPCOSTS ANAL_CYCLE_START ANAL_DATE_LOCK ANAL_EXCL_PURCH_COSTS "
          "ANAL_EXCL_VEND_FEES "
          "ANAL_FEES_AT_ENDS_ONLY ANAL_FIRST_VAL_GROSS ANAL_IGNORE_ACQ_FEE ANAL_IGNORE_BAL_RENTS "
          "ANAL_RENT_BASIS ANAL_START_DATE ANAL_VIEW ANAL_WEIGHTING ANAL_YEARS EXIT_APPLY_CURVE "
          "EXIT_DATE_BASIS EXIT_END_BASIS EXIT_END_DATE EXIT_END_RATE EXIT_START_BASIS EXIT_START_RATE "
          "VIEW_RECORDS EXIT_RATES SENS_GROWTH_ABSORREL SENS_GROWTH_FACTOR SENS_GROWTH_TYPE "
          "EXIT_YIELD_CALC_METHOD"));
  d.emplace_back(
      "[LOG_HEADER]",
      Split("PORT_ID PROP_ID VALN_ID ARCHIVED VALDATE BLDG_NAME ADDRESS_1 ADDRESS_2 DISTRICT TOWN COUNTY "
            "POSTCODE GROSSVALUE NET_ROUNDED_VALUE EQUIV_YIELD INIT_YIELD REVN_YIELD NETRENT NETERV "
            "REGION SECTOR LOG_USE ACQ_FEES RUN_COSTS CAP_COSTS TVX_PATH_AND_FILE SAVEDATE NOTES "
            "NO_OF_PROPS NO_OF_TENANTS USER_NAME LOG_TYPE ARCHIVE_DATE ARCHIVE_DESC "
            "MEDIA_PATH_AND_FILE MEDIALABEL INV_VERSION COSTS_FOR_YEAR INCOME_FOR_YEAR CATEGORY "
            "VAL_CYCLE_TYPE CURRENCY_CODE"));
  d.emplace_back("[EXTRAPROPERTY_HEADER]", Split("PROP_ID"));
  d.emplace_back("[EXTRAPROPINT_HEADER]", Split("INTER_ID"));
  // The interest columns run in groups of three for each number, not as five DEB columns followed
  // by five CRED columns.
  d.emplace_back(
      "[LOANS_HEADER]",
      Join({Split("PORT_ID PROP_ID LOAN_ID DESCRIPTION LOAN_TYPE USE_PERC_BAL SPECIFIC_AMOUNT "
                  "IS_PC_OF_DEBT PC_OF_PRICE PC_OF_COSTS LOAN_DATE LOAN_YRS LOAN_MTHS"),
            Numbered({"INT#_DEB", "INT#_CRED", "INT#_MTHS"}, 1, 5),
            Split("LOAN_COMP LOAN_CHARGE ADV_ARR INT_START_FROM_VALDATE NOMINAL_RATES BAL_PC ROLLED_UP "
                  "PRIORITY_RETURN OVERAGE_PC STATUS PRIORITY_LEVEL LINK_AS PAYBACK BORROW_SHORTFALL "
                  "RETAINED RETAINED_MODE")}));
  d.emplace_back("[STOREBIN_HEADER]", Split("CATEGORY ID BIN_CODE BIN_SUBCODE NAMED"));
  // These three sections exist in 204 alone. They are added here rather than at the end because
  // the list is in file order and [RHIST_HEADER] closes it in both versions.
  if (AVersion == Tolvar204) {
    d.emplace_back(
        "[PORTDCF_HEADER]",
        Split("PORT_ID ALIGN_DISCOUNT ANAL_DATE_LOCK ANAL_EXCL_PURCH_COSTS ANAL_EXCL_VEND_FEES "
              "ANAL_FIRST_VAL_GROSS ANAL_START_DATE ANAL_VIEW ANAL_WEIGHTING ANAL_YEARS DAYS DCF_VIEW "
              "EXIT_DISPOSAL_FEE EXIT_FEE_TYPE EXIT_METHOD EXIT_PURCH_FEE EXIT_RATES EXIT_TOPSLICE "
              "EXIT_TYPE EXIT_YIELDCALC_METHOD EXT_EXIT_FILE EXT_GROWTH_FILE FINANCE_TYPE "
              "GROWTH_SENS_FACTOR GROWTH_SENS_MODE GROWTH_SENS_TYPE GROWTH_TYPE MONTHS RGROWTH_ID "
              "STARTDATE TARGET_IRR TARGET_MODE TARGET_VALUE YEARS"));
    d.emplace_back(
        "[TURNOVERCATEGORIES_HEADER]",
        Split("PROP_ID PROPINT_ID ID ANNUAL_TURNOVER CATEGORY_LABEL GROWTH_ID THRESHOLD TURNOVER_DATE "
              "TURNOVER_PERCENTAGE"));
    // 54 columns: id, label, 25 rates, 25 limits, mode and factor. LIMIT6 really does precede
    // LIMIT5, and StampDuty swaps the same two values to match, so the two places must be changed
    // together.
    d.emplace_back(
        "[STAMPDUTY_HEADER]",
        Join({Split("ID LABEL"), Numbered({"RATE#"}, 1, 25), Numbered({"LIMIT#"}, 1, 4),
              Split("LIMIT6 LIMIT5"), Numbered({"LIMIT#"}, 7, 25), Split("CALCULATION_MODE FACTOR")}));
  }
  // 204 adds MINUPLIFT at the end, which leaves the first six columns in the same places for both
  // versions.
  d.emplace_back("[RHIST_HEADER]", AVersion == Tolvar204
                                       ? Split("YEARS MONTHS DAYS RENT EVENT FROZEN MINUPLIFT")
                                       : Split("YEARS MONTHS DAYS RENT EVENT FROZEN"));
  return d;
}

// Quotes each value, the empty ones included, because SplitTolvarValues would skip an unquoted
// empty value and move the rest forward. A line break follows the comma after every tenth value,
// so 60 values take six lines within one string. The splitter counts comma and line break as a
// single gap, and a continued line starts with a quote, so it is not mistaken for a section name.
std::string Record(const std::vector<std::string>& AValues) {
  std::string text;
  for (size_t i = 0; i < AValues.size(); ++i) {
    if (i > 0) text += (i % 10 == 0) ? ",\n" : ",";
    text += TolvarQuoted(AValues[i]);
  }
  return text;
}

// A stamp-duty table of the 54 columns: id, label, up to 25 rates and the
// limits between them, calculation mode 0 and factor 1.
std::string StampDuty(const std::string& AID, const std::string& ALabel,
                      const std::vector<std::string>& ARates, const std::vector<std::string>& ALimits) {
  std::vector<std::string> values{AID, ALabel};
  // Missing rates are filled with "0" and those past the 25th are dropped, so the limits start at
  // the same column whatever the table holds.
  for (int i = 0; i < 25; ++i) values.push_back(i < static_cast<int>(ARates.size()) ? ARates[i] : "0");
  std::vector<std::string> limits(25, "0");
  for (size_t i = 0; i < ALimits.size() && i < 25; ++i) limits[i] = ALimits[i];
  // With limits A to F given in order, the fifth and sixth places hold F and E, as the column list
  // has them. A table of up to four limits is unchanged, because both places hold "0".
  std::swap(limits[4], limits[5]);  // LIMIT6 stands before LIMIT5
  values.insert(values.end(), limits.begin(), limits.end());
  values.push_back("0");
  values.push_back("1");
  return Record(values);
}

}  // namespace

const std::vector<std::pair<std::string, std::vector<std::string>>>& TolvarDescriptions(
    TTolvarVersion AVersion) {
  // Both tables are built on the first call, whichever version is asked for, and are not changed
  // afterwards. References into them therefore stay valid until the program ends, which
  // TolvarColumns relies on when it hands one out.
  static const TDescriptions v203 = MakeDescriptions(Tolvar203);
  static const TDescriptions v204 = MakeDescriptions(Tolvar204);
  return AVersion == Tolvar204 ? v204 : v203;
}

const std::vector<std::string>& TolvarColumns(TTolvarVersion AVersion, const std::string& AHeaderName) {
  static const std::vector<std::string> none;
  // The loop binds by reference, so the list returned is the one in the static table and not a
  // copy that dies with the loop. Asking 203 for [STAMPDUTY_HEADER] finds no match and gives the
  // shared empty list.
  for (const auto& [name, columns] : TolvarDescriptions(AVersion))
    if (SameText(name, AHeaderName)) return columns;
  return none;
}

// Each section name is an entry of its own, followed by one entry for its record. A record of more
// than ten values has line breaks inside its entry, so the number of entries is not the number of
// lines in the file.
std::vector<std::string> TolvarConfiguration(TTolvarVersion AVersion) {
  const bool v204 = AVersion == Tolvar204;
  std::vector<std::string> lines{"[CONFIG]", "[RULES]"};
  const std::string rules203 =
      "37658 False 0 False 0 0 2 2 2 2 1 2 2 1 2 - 0 False 126383 False 3 True True False 0 0 1000 10 10000 "
      "100 "
      "1000000 1000 10000000 10000 0 0 0 0 False False 0 0 1000 10 10000 100 1000000 100 10000000 100 0 0 0 "
      "0 "
      "False 2 2 2 2 1";
  const std::string rules204 =
      "39438 False 0 False 4 40 2 2 2 2 1 2 2 1 2 - 2 False 133943 False 3 True True False 0 0 1000 500 "
      "10000 "
      "2500 1000000 25000 10000000 50000 0 0 0 0 False False 0 0 1000 500 10000 1000 1000000 10000 10000000 "
      "100000 0 0 0 0 False 2 2 2 2 1";
  std::vector<std::string> rules = Split(v204 ? rules204 : rules203);
  // Split cannot produce an empty value, so the rules text writes one as a lone '-', here the 16th
  // value. It is cleared only after splitting, which keeps the values behind it in their places. A
  // negative number would not be touched, as the whole entry must equal '-'.
  for (std::string& r : rules)
    if (r == "-") r.clear();
  lines.push_back(Record(rules));
  lines.push_back("[INDEXATION]");
  // The 204 record carries two more values behind the three that both versions have.
  lines.push_back(v204 ? Record({"", "True", "10/05/1999", "0", "30/12/1899"})
                       : Record({"", "True", "10/05/1999"}));
  if (!v204) {
    lines.push_back("[STAMPDUTY]");
    // The 203 form has twelve values: the id, label, rates and limits of the first 204 table, with
    // rates and limits each filled up to five by zeros. It is written out here because StampDuty
    // produces only the 54-column form.
    lines.push_back(
        Record({"1", "UK Budget 2005", "0", "1", "3", "4", "0", "120000", "249000", "499000", "0", "0"}));
  } else {
    // A null ID marks a sample table, whose id and label are made in the loop below. Such a table
    // needs at least one rate, because its label is taken from the first.
    struct TTable {
      const char* ID;
      const char* Label;
      std::vector<std::string> Rates, Limits;
    };
    // Sample band tables after the three fixed ones: a flat rate each.
    std::vector<TTable> tables{{"1", "UK Budget 2005", {"0", "1", "3", "4"}, {"120000", "249000", "499000"}},
                               {"10014", "SPV", {"0.50000000"}, {}},
                               {"10023", "No stamp", {}, {}}};
    // Rates rise in steps of 0.25, from 0.25000000 to 5.50000000. Together with the three fixed
    // tables this makes 25.
    for (int i = 1; i <= 22; ++i) tables.push_back({nullptr, nullptr, {TolvarFixed(0.25 * i, 8)}, {}});
    int sample = 0;
    for (const TTable& t : tables) {
      // The name is repeated for each table, so every table is read back as a section of its own.
      lines.push_back("[STAMPDUTY]");
      if (t.ID) {
        lines.push_back(StampDuty(t.ID, t.Label, t.Rates, t.Limits));
      } else {
        ++sample;
        // sample is raised before use, so the ids run from 10101 to 10122 and stay clear of the
        // fixed 10014 and 10023. The first label reads Flat 0.25000000%.
        lines.push_back(StampDuty(IntToStr(10100 + sample), "Flat " + t.Rates.front() + "%", t.Rates, {}));
      }
    }
  }
  lines.push_back("[END_CONFIG]");
  return lines;
}
