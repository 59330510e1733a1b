/*
 * Keeps one table from which both the mapping's text members and their run-time descriptions are
 * generated, so the two cannot drift apart. The table applies a caller's macro to its rows: here
 * it declares the strings of TScheduleConfig, and the implementation file expands it again into
 * constant TScheduleConfigMember entries. Code holding a configuration takes the entries and their
 * count from ScheduleConfigMembers, then reaches each text through the entry's member pointer, as
 * ClearScheduleConfigNames does. The entries are shared and describe the type, while column names,
 * events flag and dataset pointer belong to the individual configuration.
 */
#pragma once
// TScheduleConfig: which column of a source dataset feeds which schedule
// field when a schedule is built from that source. One text member per mapped
// schedule field (the source column's name, empty when the field is not fed),
// whether the rows are to produce lease events, and the source itself.

#include <string>

// A forward declaration is enough because the configuration stores nothing but a pointer to the
// dataset, and this keeps the dataset header out of files that merely pass a mapping around. Code
// that calls a method on the dataset must include that header itself.
class TDataSet;

// How a member is read: S text, N number, D date, B Boolean; F and M the
// square-foot and square-metre areas (each filled from the other when only
// one is mapped); R the review pattern (text read as a number); Z nothing.
// Columns: member, schedule field, kind, noted on first lookup, noted name.
#define KESTRO_SCHEDULE_CONFIG_MEMBERS(X)                                                                    \
  X(PropertyNameField, "PropertyName", S, true, "PropertyName")                                              \
  X(Address1Field, "Address1", S, true, "Address1")                                                          \
  X(Address2Field, "Address2", S, true, "Address2")                                                          \
  X(Address3Field, "Address3", S, true, "Address3")                                                          \
  X(TownField, "Town", S, true, "Town")                                                                      \
  X(CountyField, "County", S, true, "County")                                                                \
  X(PostCodeField, "PostCode", S, true, "PostCode")                                                          \
  X(FullAddressField, "FullAddress", S, true, "FullAddress")                                                 \
  X(PrimaryUseField, "PrimaryUse", S, true, "PrimaryUse")                                                    \
  X(TenancyCodeField, "TenancyCode", S, false, "TenancyCode")                                                \
  X(TenancyShortNameField, "TenancyShortName", S, true, "TenancyShortName")                                  \
  X(UnitNameField, "UnitName", S, true, "UnitName")                                                          \
  X(TenantNameField, "TenantName", S, true, "TenantName")                                                    \
  X(ClientIDField, "ClientID", S, false, "ClientID")                                                         \
  X(TenantUsageField, "TenantUsage", S, true, "TenantUsage")                                                 \
  X(LandlordNameField, "LandlordName", S, true, "LandlordName")                                              \
  X(LandlordFirstNameField, "LandlordFirstName", S, true, "LandlordFirstName")                               \
  X(LandlordSurnameField, "LandlordSurname", S, true, "LandlordSurname")                                     \
  X(LandT1954Field, "LandT1954", S, true, "LandT1954")                                                       \
  X(LandlordGroupNameField, "LandlordGroupName", S, true, "LandlordGroupName")                               \
  X(LeaseholdField, "Leasehold", S, false, "Leasehold")                                                      \
  X(LeaseTypeField, "LeaseType", S, true, "LeaseType")                                                       \
  X(LettingsManagerField, "LettingsManager", S, true, "LettingsManager")                                     \
  X(LeaseCategoryField, "LeaseCategory", S, true, "LeaseCategory")                                           \
  X(UseTypeField, "UseType", S, true, "UseType")                                                             \
  X(RetailerTypeField, "RetailerType", S, true, "RetailerType")                                              \
  X(ListedStatusField, "ListedStatus", S, false, "ListedStatus")                                             \
  X(OtherReviewsField, "OtherReviews", S, false, "OtherReviews")                                             \
  X(OtherBreaksField, "OtherBreaks", S, false, "OtherBreaks")                                                \
  X(BreakTermsField, "BreakTerms", S, false, "BreakTerms")                                                   \
  X(BreakTypeField, "BreakType", S, false, "BreakType")                                                      \
  X(TimeToNextBreakField, "TimeToNextBreak", S, false, "TimeToNextBreak")                                    \
  X(CurrencyField, "Currency", S, false, "Currency")                                                         \
  X(FRIField, "FRI", S, false, "FRI")                                                                        \
  X(VATPayableOnRentField, "VATPayableOnRent", S, false, "VATPayableOnRent")                                 \
  X(CovenantStrengthField, "CovenantStrength", S, true, "CovenantStrength")                                  \
  X(RentBandField, "RentBand", S, true, "RentBand")                                                          \
  X(ExpiryBandField, "ExpiryBand", S, true, "ExpiryBand")                                                    \
  X(ExtendLeaseField, "ExtendLease", S, true, "ExtendLease")                                                 \
  X(UseCategoryField, "UseCategory", S, true, "UseCategory")                                                 \
  X(CreditRiskField, "CreditRisk", S, true, "CreditRisk")                                                    \
  X(CovenantDescriptionField, "CovenantDescription", S, true, "CovenantDescription")                         \
  X(TenValSetsIDField, "TenValSetsID", S, true, "TenValSetsID")                                              \
  X(EstateIDField, "EstateID", S, true, "EstateID")                                                          \
  X(LastTenantContactByField, "LastTenantContactBy", S, true, "LastTenantContactBy")                         \
  X(VoidLettingStatusField, "VoidLettingStatus", S, true, "VoidLettingStatus")                               \
  X(UnexpiredTermField, "UnexpiredTerm", S, true, "UnexpiredTerm")                                           \
  X(RateLabelField, "RateLabel", S, true, "RateLabel")                                                       \
  X(SourceField, "Source", S, true, "Source")                                                                \
  X(FacilitiesManagerField, "FacilitiesManager", S, true, "FacilitiesManager")                               \
  X(FasciaNameField, "FasciaName", S, true, "FasciaName")                                                    \
  X(FitOutBandField, "FitOutBand", S, true, "FitOutBand")                                                    \
  X(EPCGradingField, "EPCGrading", S, true, "EPCGrading")                                                    \
  X(InvestmentManagerField, "InvestmentManager", S, true, "InvestmentManager")                               \
  X(Group3Field, "Group3", S, true, "Group3")                                                                \
  X(Group2Field, "Group2", S, true, "Group2")                                                                \
  X(Group1Field, "Group1", S, true, "Group1")                                                                \
  X(Outside1954ActField, "Outside1954Act", S, true, "Outside1954Act")                                        \
  X(Category1Field, "Category1", S, true, "Category1")                                                       \
  X(Category2Field, "Category2", S, true, "Category2")                                                       \
  X(Category3Field, "Category3", S, true, "Category3")                                                       \
  X(Category4Field, "Category4", S, true, "Category4")                                                       \
  X(MeasurementsField, "Measurements", S, true, "Measurements")                                              \
  X(MoreSpaceNeededField, "MoreSpaceNeeded", S, true, "MoreSpaceNeeded")                                     \
  X(TeamCodeField, "TeamCode", S, true, "TeamCode")                                                          \
  X(TagField, "Tag", S, true, "Tag")                                                                         \
  X(NotesField, "Notes", S, false, "Notes")                                                                  \
  X(UnitExternalReferenceField, "UnitExternalReference", S, true, "UnitExternalReference")                   \
  X(PropertyLevelIDField, "PropertyLevelID", S, true, "PropertyLevelID")                                     \
  X(PropertyManagerField, "PropertyManager", S, true, "PropertyManager")                                     \
  X(UnitLandlordNameField, "UnitLandlordName", S, true, "UnitLandlordName")                                  \
  X(CountryField, "Country", S, true, "Country")                                                             \
  X(PlanningField, "Planning", S, false, "Planning")                                                         \
  X(RankGroupField, "RankGroup", S, true, "RankGroup")                                                       \
  X(Property_LenderName, "Property_LenderName", S, true, "Property_LenderName")                              \
  X(Property_LoanType, "Property_LoanType", S, false, "Property_LoanType")                                   \
  X(Property_Sector, "Property_Sector", S, true, "Property_Sector")                                          \
  X(BaseRentCurrencyField, "BaseRentCurrency", S, true, "BaseRentCurrency")                                  \
  X(RentCurrencyField, "RentCurrency", S, true, "RentCurrency")                                              \
  X(DataSetNameField, "DataSetName", S, true, "DataSetName")                                                 \
  X(TenureField, "Tenure", S, true, "Tenure")                                                                \
  X(AdditionalClientRefField, "AdditionalClientRef", S, false, "AdditionalClientRef")                        \
  X(AdditionalUsesField, "AdditionalUses", S, true, "AdditionalUses")                                        \
  X(AutoRenewalField, "AutoRenewal", S, true, "AutoRenewal")                                                 \
  X(ExitNotesField, "ExitNotes", S, true, "ExitNotes")                                                       \
  X(ExitTypeField, "ExitType", S, true, "ExitType")                                                          \
  X(HeadLeaseTypeField, "HeadLeaseType", S, false, "HeadLeaseType")                                          \
  X(OccupationStatusField, "OccupationStatus", S, true, "OccupationStatus")                                  \
  X(OptionForAddSpaceNotesField, "OptionForAddSpaceNotes", S, true, "OptionForAddSpaceNotes")                \
  X(OptionForAddSpaceYNField, "OptionForAddSpaceYN", S, true, "OptionForAddSpaceYN")                         \
  X(Ownership1Field, "Ownership1", S, true, "Ownership1")                                                    \
  X(Ownership2Field, "Ownership2", S, true, "Ownership2")                                                    \
  X(Ownership3Field, "Ownership3", S, true, "Ownership3")                                                    \
  X(Ownership4Field, "Ownership4", S, true, "Ownership4")                                                    \
  X(ReinstatementLiabilityDescField, "ReinstatementLiabilityDesc", S, true, "ReinstatementLiabilityDesc")    \
  X(ReinstatementLiabilityNotesField, "ReinstatementLiabilityNotes", S, true, "ReinstatementLiabilityNotes") \
  X(ReviewNotesField, "ReviewNotes", S, true, "ReviewNotes")                                                 \
  X(ReviewTypeField, "ReviewType", S, true, "ReviewType")                                                    \
  X(RightToRenewField, "RightToRenew", S, true, "RightToRenew")                                              \
  X(RightToRenewNotesField, "RightToRenewNotes", S, true, "RightToRenewNotes")                               \
  X(RiskScoreBandField, "RiskScoreBand", S, true, "RiskScoreBand")                                           \
  X(StrategyField, "Strategy", S, true, "Strategy")                                                          \
  X(ConditionRiskField, "ConditionRisk", S, true, "ConditionRisk")                                           \
  X(DandBFinancialStrengthField, "DandBFinancialStrength", S, true, "DandBFinancialStrength")                \
  X(DandBRiskIndicatorField, "DandBRiskIndicator", S, true, "DandBRiskIndicator")                            \
  X(BreakNotesField, "BreakNotes", S, false, "BreakNotes")                                                   \
  X(BreakOwnerField, "BreakOwner", S, false, "BreakOwner")                                                   \
  X(BuildingNameField, "BuildingName", S, true, "BuildingName")                                              \
  X(AutoRenewalNotesField, "AutoRenewalNotes", S, true, "AutoRenewalNotes")                                  \
  X(FutureRentFreeField, "FutureRentFree", N, true, "FutureRentFree")                                        \
  X(FutureVoidField, "FutureVoid", N, true, "FutureVoid")                                                    \
  X(LatitudeField, "Latitude", N, false, "Latitude")                                                         \
  X(LongitudeField, "Longitude", N, false, "Longitude")                                                      \
  X(ValuationYieldField, "ValuationYield", N, true, "ValuationYield")                                        \
  X(LeaseLengthField, "LeaseLength", N, true, "LeaseLength")                                                 \
  X(LeaseLiabilityField, "LeaseLiability", N, true, "LeaseLiability")                                        \
  X(LiabilityDiscountRateField, "LiabilityDiscountRate", N, true, "LiabilityDiscountRate")                   \
  X(LiabilityGrowthRateField, "LiabilityGrowthRate", N, true, "LiabilityGrowthRate")                         \
  X(LeaseLiabilityDay1PandLField, "LeaseLiabilityDay1PandL", N, true, "LeaseLiabilityDay1PandL")             \
  X(CurrentRentField, "CurrentRent", N, true, "CurrentRent")                                                 \
  X(CurrentRentFreeField, "CurrentRentFree", N, true, "CurrentRentFree")                                     \
  X(CurrentVoidField, "CurrentVoid", N, true, "CurrentVoid")                                                 \
  X(ERVField, "ERV", N, true, "ERV")                                                                         \
  X(TurnoverField, "Turnover", N, true, "Turnover")                                                          \
  X(TurnoverAdjustedField, "TurnoverAdjusted", N, true, "TurnoverAdjusted")                                  \
  X(UpliftAmount3Field, "UpliftAmount3", N, true, "UpliftAmount3")                                           \
  X(UpliftAmount2Field, "UpliftAmount2", N, true, "UpliftAmount2")                                           \
  X(UpliftAmount1Field, "UpliftAmount1", N, true, "UpliftAmount1")                                           \
  X(AreaITZAField, "AreaITZA", N, true, "AreaITZA")                                                          \
  X(RentPSFField, "RentPSF", N, true, "RentPSF")                                                             \
  X(IndexField, "Index", N, false, "Index")                                                                  \
  X(Property_InitialYieldField, "Property_InitialYield", N, true, "Property_InitialYield")                   \
  X(UseTypeIndexField, "UseTypeIndex", N, false, "UseTypeIndex")                                             \
  X(CovenantWeightField, "CovenantWeight", N, true, "CovenantWeight")                                        \
  X(LastTenantContactImageIndexField, "LastTenantContactImageIndex", N, true, "LastTenantContactImageIndex") \
  X(LastValuationField, "LastValuation", N, true, "LastValuation")                                           \
  X(RegionIndexField, "RegionIndex", N, false, "RegionIndex")                                                \
  X(VoidInMonthsField, "VoidInMonths", N, true, "VoidInMonths")                                              \
  X(VoidNewRentField, "VoidNewRent", N, true, "VoidNewRent")                                                 \
  X(CurrentRateField, "CurrentRate", N, true, "CurrentRate")                                                 \
  X(RatepsfField, "Ratepsf", N, true, "Ratepsf")                                                             \
  X(AnnualRatesLiabilitiesField, "AnnualRatesLiabilities", N, true, "AnnualRatesLiabilities")                \
  X(Property_EquivalentYieldField, "Property_EquivalentYield", N, true, "Property_EquivalentYield")          \
  X(Property_GrossValueField, "Property_GrossValue", N, true, "Property_GrossValue")                         \
  X(RatesCurrentlyPayableField, "RatesCurrentlyPayable", N, true, "RatesCurrentlyPayable")                   \
  X(ServiceChargePayableField, "ServiceChargePayable", N, true, "ServiceChargePayable")                      \
  X(InsurancePayableField, "InsurancePayable", N, true, "InsurancePayable")                                  \
  X(GrossRentField, "GrossRent", N, true, "GrossRent")                                                       \
  X(LeaseLiabilityDay1Field, "LeaseLiabilityDay1", N, true, "LeaseLiabilityDay1")                            \
  X(PropertyIndexField, "PropertyIndex", N, false, "PropertyIndex")                                          \
  X(UnitIndexField, "UnitIndex", N, true, "UnitIndex")                                                       \
  X(ParkingField, "Parking", N, true, "Parking")                                                             \
  X(ZoneARateField, "ZoneARate", N, true, "ZoneARate")                                                       \
  X(ERVPSFField, "ERVPsf", N, true, "ERVPSF")                                                                \
  X(DeskCountField, "DeskCount", N, true, "DeskCount")                                                       \
  X(RankField, "Rank", N, true, "Rank")                                                                      \
  X(Property_LoanAmount, "Property_LoanAmount", N, false, "Property_LoanAmount")                             \
  X(Property_LoanInterestRate, "Property_LoanInterestRate", N, false, "Property_LoanInterestRate")           \
  X(Property_NetValue, "Property_NetValue", N, false, "Property_NetValue")                                   \
  X(Property_PercentageOwned, "Property_PercentageOwned", N, false, "Property_PercentageOwned")              \
  X(GeoAccuracyField, "GeoAccuracy", N, false, "GeoAccuracy")                                                \
  X(BaseRentField, "BaseRent", N, true, "BaseRent")                                                          \
  X(RentDepositField, "RentDeposit", N, true, "RentDeposit")                                                 \
  X(CarryingCostsField, "CarryingCosts", N, true, "CarryingCosts")                                           \
  X(CarryingCostsPSMField, "CarryingCostsPSM", N, true, "CarryingCostsPSM")                                  \
  X(CarryingCostsWithRentPSMField, "CarryingCostsWithRentPSM", N, true, "CarryingCostsWithRentPSM")          \
  X(ERVPSMField, "ERVPSM", N, true, "ERVPSM")                                                                \
  X(RatePSMField, "RatePSM", N, true, "RatePSM")                                                             \
  X(TurnoverPSMField, "TurnoverPSM", N, true, "TurnoverPSM")                                                 \
  X(DataSetIndexField, "DataSetIndex", N, true, "DataSetIndex")                                              \
  X(ZoneARatePSMField, "ZoneARatePSM", N, true, "ZoneARatePSM")                                              \
  X(NewContractsField, "NewContracts", N, true, "NewContracts")                                              \
  X(ProfitField, "Profit", N, true, "Profit")                                                                \
  X(NumericCustomField1Field, "NumericCustomField1", N, true, "NumericCustomField1")                         \
  X(NumericCustomField2Field, "NumericCustomField2", N, true, "NumericCustomField2")                         \
  X(NumericCustomField3Field, "NumericCustomField3", N, true, "NumericCustomField3")                         \
  X(NumericCustomField4Field, "NumericCustomField4", N, true, "NumericCustomField4")                         \
  X(NumericCustomField5Field, "NumericCustomField5", N, true, "NumericCustomField5")                         \
  X(NumericCustomField6Field, "NumericCustomField6", N, true, "NumericCustomField6")                         \
  X(NumericCustomField7Field, "NumericCustomField7", N, true, "NumericCustomField7")                         \
  X(NumericCustomField8Field, "NumericCustomField8", N, true, "NumericCustomField8")                         \
  X(YearsToNextBreakField, "YearsToNextBreak", N, true, "YearsToNextBreak")                                  \
  X(TenantArrears, "TenantArrears", N, true, "TenantArrears")                                                \
  X(NumericCustomField10Field, "NumericCustomField10", N, true, "NumericCustomField10")                      \
  X(NumericCustomField11Field, "NumericCustomField11", N, true, "NumericCustomField11")                      \
  X(NumericCustomField12Field, "NumericCustomField12", N, true, "NumericCustomField12")                      \
  X(NumericCustomField13Field, "NumericCustomField13", N, true, "NumericCustomField13")                      \
  X(NumericCustomField14Field, "NumericCustomField14", N, true, "NumericCustomField14")                      \
  X(NumericCustomField15Field, "NumericCustomField15", N, true, "NumericCustomField15")                      \
  X(NumericCustomField16Field, "NumericCustomField16", N, true, "NumericCustomField16")                      \
  X(NumericCustomField17Field, "NumericCustomField17", N, true, "NumericCustomField17")                      \
  X(NumericCustomField18Field, "NumericCustomField18", N, true, "NumericCustomField18")                      \
  X(NumericCustomField19Field, "NumericCustomField19", N, true, "NumericCustomField19")                      \
  X(NumericCustomField20Field, "NumericCustomField20", N, true, "NumericCustomField20")                      \
  X(NumericCustomField09Field, "NumericCustomField09", N, true, "NumericCustomField09")                      \
  X(AreaExternalStorageSqMField, "AreaExternalStorageSqm", N, true, "AreaExternalStorageSqM")                \
  X(AreaGeneralWarehouseSqMField, "AreaGeneralWarehouseSqm", N, true, "AreaGeneralWarehouseSqM")             \
  X(AreaLandSqMField, "AreaLandSqm", N, true, "AreaLandSqM")                                                 \
  X(AreaManufacturingSqMField, "AreaManufacturingSqm", N, true, "AreaManufacturingSqM")                      \
  X(AreaOfficeSqMField, "AreaOfficeSQM", N, true, "AreaOfficeSqM")                                           \
  X(AreaParkingSpacesField, "AreaParkingSpaces", N, true, "AreaParkingSpaces")                               \
  X(AreaResidentialSqMField, "AreaResidentialSqm", N, true, "AreaResidentialSqM")                            \
  X(AreaRetailGIASqMField, "AreaRetailGIASqm", N, true, "AreaRetailGIASqM")                                  \
  X(AreaRetailITZASqMField, "AreaRetailITZASqm", N, true, "AreaRetailITZASqM")                               \
  X(AreaSecureOfficeSqMField, "AreaSecureOfficeSqm", N, true, "AreaSecureOfficeSqM")                         \
  X(AutoRenewalLengthInMonthsField, "AutoRenewalLengthInMonths", N, true, "AutoRenewalLengthInMonths")       \
  X(AutoRenewalNoticeInMonthsField, "AutoRenewalNoticeInMonths", N, true, "AutoRenewalNoticeInMonths")       \
  X(HeadCountIndustrialField, "HeadCountIndustrial", N, true, "HeadCountIndustrial")                         \
  X(HeadCountOfficeField, "HeadCountOffice", N, true, "HeadCountOffice")                                     \
  X(HeadCountOtherField, "HeadCountOther", N, true, "HeadCountOther")                                        \
  X(HeadCountRetailField, "HeadCountRetail", N, true, "HeadCountRetail")                                     \
  X(HeadCountSecureOfficeField, "HeadCountSecureOffice", N, true, "HeadCountSecureOffice")                   \
  X(HeadLeaseIndexField, "HeadLeaseIndex", N, false, "HeadLeaseIndex")                                       \
  X(Property_HeadRentField, "Property_HeadRent", N, true, "Property_HeadRent")                               \
  X(IncentivePSMField, "IncentivePSM", N, true, "IncentivePSM")                                              \
  X(ReinstatementLiabilityEstimateField, "ReinstatementLiabilityEstimate", N, true,                          \
    "ReinstatementLiabilityEstimate")                                                                        \
  X(Property_ReversionaryYieldField, "Property_ReversionaryYield", N, true, "Property_ReversionaryYield")    \
  X(ReviewCPIIndexStartField, "ReviewCPIIndexStart", N, true, "ReviewCPIIndexStart")                         \
  X(ReviewCPIInitialRentField, "ReviewCPIInitialRent", N, true, "ReviewCPIInitialRent")                      \
  X(ReviewUpliftPercentageField, "ReviewUpliftPercentage", N, true, "ReviewUpliftPercentage")                \
  X(RightToRenewNoticeInMonthsField, "RightToRenewNoticeInMonths", N, true, "RightToRenewNoticeInMonths")    \
  X(SecureDeskCountField, "SecureDeskCount", N, true, "SecureDeskCount")                                     \
  X(StreetViewAngleField, "StreetViewAngle", N, false, "StreetViewAngle")                                    \
  X(TotalIncentiveField, "TotalIncentive", N, true, "TotalIncentive")                                        \
  X(ContractedRentField, "ContractedRent", N, true, "ContractedRent")                                        \
  X(TenantArrearsPercentageField, "TenantArrearsPercentage", N, true, "TenantArrearsPercentage")             \
  X(PotentialUpliftField, "PotentialUplift", N, true, "PotentialUplift")                                     \
  X(PotentialUpliftPercentageField, "PotentialUpliftPercentage", N, true, "PotentialUpliftPercentage")       \
  X(DandBMaxCreditField, "DandBMaxCredit", N, true, "DandBMaxCredit")                                        \
  X(AreaDataCentreField, "AreaDataCentre", N, true, "AreaDataCentre")                                        \
  X(AreaVacantField, "AreaVacant", N, true, "AreaVacant")                                                    \
  X(BreakNoticeInMonthsField, "BreakNoticeInMonths", N, false, "BreakNoticeInMonths")                        \
  X(BreakPenaltyField, "BreakPenalty", N, true, "BreakPenalty")                                              \
  X(BreakRecurrenceInMonthsField, "BreakRecurrenceInMonths", N, true, "BreakRecurrenceInMonths")             \
  X(LeaseEndField, "LeaseEnd", D, true, "LeaseEnd")                                                          \
  X(LeaseStartField, "LeaseStart", D, true, "LeaseStart")                                                    \
  X(RentStartField, "RentStart", D, true, "RentStart")                                                       \
  X(NextReviewField, "NextReview", D, true, "NextReview")                                                    \
  X(NextBreakField, "NextBreak", D, true, "NextBreak")                                                       \
  X(Uplift3Field, "Uplift3", D, true, "Uplift3")                                                             \
  X(Uplift2Field, "Uplift2", D, true, "Uplift2")                                                             \
  X(Uplift1Field, "Uplift1", D, true, "Uplift1")                                                             \
  X(EarliestOfBreakAndExpiryField, "EarliestOfBreakAndExpiry", D, true, "EarliestOfBreakAndExpiry")          \
  X(EarlistBreakDateField, "EarliestBreakDate", D, true, "EarliestBreakDate")                                \
  X(LastTenantContactField, "LastTenantContact", D, true, "LastTenantContact")                               \
  X(FellVacantDateField, "FellVacantDate", D, true, "FellVacantDate")                                        \
  X(EffectiveDateField, "EffectiveDate", D, true, "EffectiveDate")                                           \
  X(DateOfOpeningField, "DateOfOpening", D, true, "DateOfOpening")                                           \
  X(Property_LoanEndDate, "Property_LoanEndDate", D, false, "Property_LoanEndDate")                          \
  X(Property_LoanStartDate, "Property_LoanStartDate", D, false, "Property_LoanStartDate")                    \
  X(Property_ValuationDate, "Property_ValuationDate", D, false, "Property_ValuationDate")                    \
  X(DateOfClosingField, "DateOfClosing", D, true, "DateOfClosing")                                           \
  X(NextBreakActionField, "NextBreakAction", D, true, "NextBreakAction")                                     \
  X(NextReviewActionField, "NextReviewAction", D, true, "NextReviewAction")                                  \
  X(DateCustomField1Field, "DateCustomField1", D, true, "DateCustomField1")                                  \
  X(DateCustomField2Field, "DateCustomField2", D, true, "DateCustomField2")                                  \
  X(DateCustomField3Field, "DateCustomField3", D, true, "DateCustomField3")                                  \
  X(DateCustomField4Field, "DateCustomField4", D, true, "DateCustomField4")                                  \
  X(AutoRenewalExpiryDateField, "AutoRenewalExpiryDate", D, true, "AutoRenewalExpiryDate")                   \
  X(ExitDateField, "ExitDate", D, true, "ExitDate")                                                          \
  X(ExitNoticeDateServedField, "ExitNoticeDateServed", D, true, "ExitNoticeDateServed")                      \
  X(OptionForAddSpaceExpiryDateField, "OptionForAddSpaceExpiryDate", D, true, "OptionForAddSpaceExpiryDate") \
  X(ReviewCPIAnnualIdxDateField, "ReviewCPIAnnualIdxDate", D, true, "ReviewCPIAnnualIdxDate")                \
  X(RightToRenewExpiryDateField, "RightToRenewExpiryDate", D, true, "RightToRenewExpiryDate")                \
  X(PotentialVoidDateField, "PotentialVoidDate", D, true, "PotentialVoidDate")                               \
  X(DataLastUpdatedField, "DataLastUpdated", D, true, "DataLastUpdated")                                     \
  X(BreakDate1Field, "BreakDate1", D, true, "BreakDate1")                                                    \
  X(BreakDate2Field, "BreakDate2", D, true, "BreakDate2")                                                    \
  X(BreakDate3Field, "BreakDate3", D, true, "BreakDate3")                                                    \
  X(BreakNoticeExpiryDateField, "BreakNoticeExpiryDate", D, true, "BreakNoticeExpiryDate")                   \
  X(VacantField, "Vacant", B, true, "Vacant")                                                                \
  X(UpwardsOnlyReviewsField, "UpwardsOnlyReviews", B, true, "UpwardsOnlyReviews")                            \
  X(CustodialYNField, "CustodialYN", B, true, "CustodialYN")                                                 \
  X(ManagedField, "Managed", B, true, "Managed")                                                             \
  X(ExcludeFromDashboardsField, "ExcludeFromDashboards", B, true, "ExcludeFromDashboards")                   \
  X(OpenDilapsField, "OpenDilaps", B, true, "OpenDilaps")                                                    \
  X(ConservationAreaYNField, "ConservationAreaYN", B, true, "ConservationAreaYN")                            \
  X(PotentialVoidYNField, "PotentialVoidYN", B, true, "PotentialVoidYN")                                     \
  X(AreaSqFtField, "AreaSqFt", F, true, "AreaSqFt")                                                          \
  X(AreaSqMField, "AreaSqM", M, true, "AreaSqM")                                                             \
  X(ReviewPatternYearsField, "ReviewPatternYears", R, false, "ReviewPatternYears")                           \
  X(LessSpaceNeededField, "", Z, false, "")

// A default-constructed configuration maps nothing: its strings are empty, the events flag is
// false and the dataset pointer is null. To feed the schedule's RentPSF field from a source column
// called "Rate", set RentPSFField to "Rate"; the text is the source's name for the column, not the
// schedule's. ClearScheduleConfigNames brings back the empty strings but leaves the flag and the
// dataset pointer as they were, so a caller that reuses one object for a different source must set
// those two itself. Copying gives the copy its own strings, while both copies point at the same
// dataset.
struct TScheduleConfig {
// Only the first argument of a row is used here. The row X(ERVPSFField, "ERVPsf", N, true,
// "ERVPSF") becomes std::string ERVPSFField; and the other four arguments vanish. That is why the
// bare kind letters need no meaning at this point, even though the enumeration is declared further
// down. A member whose kind is number, date or Boolean is still a string, since it holds a
// column's name and not that column's value. The semicolon belongs to this macro because the table
// puts no separator between its rows; an expansion that builds a list has to supply a comma
// instead.
#define KESTRO_CONFIG_MEMBER(member, field, kind, noted, noteName) std::string member;
  // Members are declared in table order, the same order in which the descriptor array lists them.
  // Adding a row is therefore enough to create both the string and its descriptor, and removing
  // one makes code that names the member fail to compile. Using a member identifier twice is also
  // a compile error, but repeating a schedule field's text in two rows is not, so that has to be
  // checked by eye. Each line of the table except the last must end in a backslash, or the macro
  // stops there and the remaining rows become stray code.
  KESTRO_SCHEDULE_CONFIG_MEMBERS(KESTRO_CONFIG_MEMBER)
#undef KESTRO_CONFIG_MEMBER
  bool BuildEventsDataset = false;
  // Destroying or clearing the configuration leaves the dataset alone, so whoever created it must
  // keep it alive for as long as this configuration, or a copy of it, may be used to reach it.
  // Null means that no source has been set, and code that reads rows has to allow for that. The
  // pointer is not part of the member table, so a loop over the descriptors never visits it.
  TDataSet* Dataset = nullptr;  // the source; not owned
};

// The kind is chosen row by row and cannot be inferred from a member's name: CustodialYNField is B
// but OptionForAddSpaceYNField is S, and YearsToNextBreakField is N but TimeToNextBreakField is S.
// F, M, R and Z each serve a single row: AreaSqFtField, AreaSqMField, ReviewPatternYearsField and
// LessSpaceNeededField. Other areas, such as AreaLandSqMField, are plain N and so stand outside
// the F and M pairing. Because the enumeration is scoped, a new kind needs an enumerator here and
// also a matching short constant in the implementation file before a row can use its letter.
enum class TScheduleMemberKind { S, N, D, B, F, M, R, Z };

// One member of the mapping as the build reads it.
struct TScheduleConfigMember {
  // Names a member of the type, not a string in a particular object, so it has to be combined with
  // a configuration: config.*entry.Member. The dot binds tighter than the .* operator, so
  // entry.Member is fetched first and needs no parentheses. With the entry for TownField and a
  // configuration whose TownField is "City", the expression yields "City". It can be assigned
  // through when the configuration is not const, even though the entry itself is. The pointer's
  // type admits std::string members only, which keeps the events flag and the dataset pointer out
  // of the table.
  std::string TScheduleConfig::*Member;
  // The member's identifier turned into text by the row macro, so the entry for TownField carries
  // "TownField" and renaming the member changes this text with it. It is neither the source
  // column's name nor the schedule field's. Do not derive the schedule field by cutting off a
  // "Field" ending: Property_LoanAmount and TenantArrears have no such ending. The text is a
  // string literal, so it stays valid for the whole run and must not be freed.
  const char* MemberName;
  // Written out separately in the table, so it may differ from the member's name by more than the
  // ending: ERVPSFField feeds "ERVPsf" and AreaOfficeSqMField feeds "AreaOfficeSQM". Take the
  // spelling from here and do not rebuild it. The pointer is never null in the table's entries; a
  // member without a schedule field is recognised by its first character being the terminator,
  // which holds for LessSpaceNeededField alone. Compare the text by content, because == on two
  // const char* values compares addresses.
  const char* ScheduleField;  // "" for a member that maps nothing
  // Tells how the value in the mapped column is to be read, not the type of the member, which is a
  // string in each case. For LatitudeField, of kind N, the configuration might hold "Lat", and the
  // number is what the source's rows have in that column. Changing a row's kind alters no
  // declaration, so the compiler will not point out code that relied on the old one. A switch over
  // the kinds has to cover Z as well, because a loop over the whole array reaches that entry too.
  TScheduleMemberKind Kind;
  // Set per row and independent of the kind: LeaseEndField and Property_LoanEndDate are both
  // dates, yet the first is noted and the second is not. Test this flag and not whether NotedName
  // is empty, since rows that are not noted usually carry a name all the same; TenancyCodeField
  // has false here together with the name "TenancyCode".
  bool Noted;
  // Kept apart from ScheduleField because the two can differ in letter case: AreaOfficeSqMField
  // has the schedule field "AreaOfficeSQM" but the noted name "AreaOfficeSqM". An exact comparison
  // of one against the other would miss such rows. The implementation's row macro fills this
  // structure by position, in the order member pointer, member name, schedule field, kind, noted,
  // noted name. If the fields here are reordered, that macro must be changed to match. Three of
  // them are const char*, so swapping two of those still compiles and silently puts each text
  // under the wrong name.
  const char* NotedName;
};

// Every member, in the order the build fills them.
const TScheduleConfigMember* ScheduleConfigMembers(int& count);

// Empties every text member.
void ClearScheduleConfigNames(TScheduleConfig& config);
