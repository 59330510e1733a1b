/*
 * Builds web addresses for a property and opens them on the desktop. The TORUWebLinks constructor
 * makes one link object per site, most of them from a table of templates with $$...$$
 * placeholders. A caller first sets the postcode, town, site name, address or coordinates on the
 * owner, then fills a menu. Each link reads those values through its Owner reference when it is
 * visited, so later changes to the owner show up without building the links again.
 */
#include "app/ui/holdings/ORUWebLinks.h"

#include <QMenu>
#include <QStringList>
#include <QUrl>

#include "common/ORULib.h"
#include "common/ui/ORUQtText.h"
#include "platform/UserInteraction.h"

namespace {

// Each blank-separated word percent-encoded, the blanks given as AReplacement.
QString Encoded(const QString& AText, const QString& AReplacement) {
  // The blanks are split off first because percent-encoding would turn them into %20, and some
  // sites want "+". With "+" as the replacement, "Bed & Breakfast" becomes "Bed+%26+Breakfast".
  QStringList words;
  for (const QString& word : AText.split(' ')) words << QString::fromLatin1(QUrl::toPercentEncoding(word));
  return words.join(AReplacement);
}

// Fifteen significant digits keep a coordinate exact enough for a map: 51.501364 stays whole,
// where the default six would give 51.5014.
QString Number(double AValue) { return QString::number(AValue, 'g', 15); }

}  // namespace

void TWebLink::Visit() const {
  const QString address = Address();
  if (address.isEmpty()) return;
  // Visit runs from a menu action, and an exception must not escape into the Qt event loop, so a
  // failed launch ends in an error message here.
  try {
    ShellOpenFile(ToStd(address));
  } catch (const std::exception& e) {
    UserInteraction().ShowError(e.what());
  }
}

// The most exact location wins: coordinates, then the postcode, then the town, each if the link
// supports it and the owner has it. With none of them the result stays empty and Visit does
// nothing.
QString TSimpleWebLink::Address() const {
  QString result;
  if (SupportWorldCoord && Owner.CoordinatesValid()) {
    if (ValueByWorldCoord.isEmpty()) return QString();
    result = ValueByWorldCoord;
    result.replace("$$LATT$$", Number(Owner.Latitude)).replace("$$LONG$$", Number(Owner.Longitude));
  } else if (SupportPostalCode && !Owner.PostCode().trimmed().isEmpty()) {
    QString code = Owner.PostCode();
    // Cutting comes before trimming, since the cut can end in a blank: "M1 1AE" cut to 3 is "M1 ",
    // which is sent as "M1". A width of 0 keeps the whole postcode.
    if (PostalCodeWidth > 0) code = code.left(PostalCodeWidth);
    result = ValueByPostalCode;
    result.replace("$$POSTAL$$", Encoded(code.trimmed(), SpaceReplacement));
  } else if (SupportTownName && !Owner.TownName.trimmed().isEmpty()) {
    result = ValueByTownName;
    result.replace("$$TOWN$$", Encoded(Owner.TownName.trimmed(), SpaceReplacement));
    if (SupportAddress) {
      // Encoded text holds no "$", which becomes %24, so a value put in by one replace cannot be
      // mistaken for a placeholder by the next.
      result.replace("$$ADDRESS$$", Encoded(Owner.Address.trimmed(), SpaceReplacement));
      result.replace("$$POSTAL$$", Encoded(Owner.PostCode().trimmed(), SpaceReplacement));
    }
  }
  return result;
}

TGoogleMapsLink::TGoogleMapsLink(TORUWebLinks& AOwner, const QString& ASite)
    : TWebLink(AOwner, wlGoogleMaps, "Google Maps"), FSite(ASite) {
  SupportWorldCoord = SupportPostalCode = SupportTownName = true;
}

QString TGoogleMapsLink::Address() const {
  QString where;
  if (Owner.CoordinatesValid())
    where = Number(Owner.Latitude) + "," + Number(Owner.Longitude);
  else if (!Owner.PostCode().trimmed().isEmpty())
    where = Encoded(Owner.PostCode().trimmed(), "+");
  else if (!Owner.TownName.trimmed().isEmpty())
    where = Encoded(Owner.TownName.trimmed(), "+");
  if (where.isEmpty()) return QString();
  // The label in brackets names the pin on the map and falls back from site name to town to
  // postcode. Latitude 51.5, longitude -0.12 and the site name "High House" give
  // "/maps?q=51.5,-0.12+(High+House)" after the site.
  QString label = Owner.SiteName.trimmed();
  if (label.isEmpty()) label = Owner.TownName.trimmed();
  if (label.isEmpty()) label = Owner.PostCode().trimmed();
  if (!label.isEmpty()) where += "+(" + Encoded(label, "+") + ")";
  return FSite + "/maps?q=" + where;
}

TORUWebLinks::TORUWebLinks() {
  FLinks.push_back(std::make_unique<TGoogleMapsLink>(*this, "https://www.google.co.uk"));
  // The rows below are filled by position, so a new member or a swapped order here needs the same
  // change in each row.
  struct TRow {
    TWebLinkType Type;
    const char* Caption;
    const char* Site;
    const char* ByPostcode;
    const char* ByTown;
    int Width;
    const char* Blank;
    bool Postcode, Town, Coord, Address;
    const char* ByCoord;
  };
  const TRow rows[] = {
      {wlVirtualEarth, "Bing Maps", "https://www.bing.com/maps",
       "/default.aspx?v=2&style=r&where1=$$POSTAL$$", "/default.aspx?v=2&style=r&where1=$$TOWN$$", 8, "%20",
       true, true, true, false, "/default.aspx?v=2&style=r&where1=$$LATT$$,$$LONG$$"},
      {wlCompletelyRetail, "Completely Retail Search Matches", "https://www.completelyretail.co.uk",
       "/search/"
       "find_a_property?category_id=&tenure=&town_id=&town=Town&postcode=$$POSTAL$$&agent_id=&size_min=from"
       "&size_max=to&metric=sq_ft&rent_min=from&rent_max=to&period=pa&submit=Find+A+Property",
       "/search/"
       "find_a_property?category_id=&tenure=&town_id=&town=$$TOWN$$&postcode=Postcode&agent_id=&size_min="
       "from&size_max=to&metric=sq_ft&rent_min=from&rent_max=to&period=pa&submit=Find+A+Property",
       4, "+", true, true, false, false, ""},
      {wlShopProperty, "Shopproperty Search Matches", "https://www.shopproperty.co.uk",
       "/PropertySearch.aspx?Postcode=$$POSTAL$$", "/PropertySearch.aspx?Town=$$TOWN$$", 3, "%20", true, true,
       false, false, ""},
      {wlNovaLoca, "NovaLoca Search Matches", "https://www.novaloca.com",
       "/property-search-results/"
       "default.aspx?page=1&propertytypes=&saletypes=1,2&status=0&sizefrom=1&sizeto=500000%2b"
       "&sizetype=2&location=$$POSTAL$$&distance=20&map=false",
       "/property-search-results/"
       "default.aspx?page=1&propertytypes=&saletypes=1,2&status=0&sizefrom=1&sizeto=500000%2b"
       "&sizetype=2&location=$$TOWN$$&distance=20&map=false",
       4, "%20", true, true, false, false, ""},
      {wlScottishAssessors, "Scottish Assessors", "https://www.saa.gov.uk",
       "/search.php?SEARCHED=1&SEARCH_TABLE=valuation_roll&SEARCH_TERM=$$POSTAL$$&x=11&y=13#results",
       "/search.php?SEARCHED=1&SEARCH_TABLE=valuation_roll&SEARCH_TERM=$$TOWN$$&x=11&y=13#results", 4, "+",
       true, true, false, false, ""},
      {wlVOA, "VOA", "https://www.tax.service.gov.uk", "/rli/en/basic/find", "/rli/en/basic/find", 0, "+",
       true, true, true, false, ""},
      {wlTrafficCounts, "Traffic Counts", "https://roadtraffic.dft.gov.uk", "/traffic-counts/",
       "/traffic-counts/", 0, "+", true, true, true, false, ""},
      {wlGoogleAddress, "Google this address", "https://www.google.co.uk", "",
       "/#q=$$ADDRESS$$ $$TOWN$$ $$POSTAL$$", 0, "+", false, true, false, true, ""},
  };
  for (const TRow& r : rows) {
    auto link = std::make_unique<TSimpleWebLink>(*this, r.Type, r.Caption);
    const QString site = r.Site;
    // An empty template must stay empty: with the site put in front it would look like a usable
    // address.
    link->ValueByPostalCode = *r.ByPostcode ? site + r.ByPostcode : QString();
    link->ValueByTownName = site + r.ByTown;
    link->ValueByWorldCoord = *r.ByCoord ? site + r.ByCoord : QString();
    link->PostalCodeWidth = r.Width;
    link->SpaceReplacement = r.Blank;
    link->SupportPostalCode = r.Postcode;
    link->SupportTownName = r.Town;
    link->SupportWorldCoord = r.Coord;
    link->SupportAddress = r.Address;
    FLinks.push_back(std::move(link));
  }
}

TORUWebLinks::~TORUWebLinks() = default;

// Types that the constructor gives no link, such as wlLandRegistry, yield nullptr, so callers must
// test the result.
const TWebLink* TORUWebLinks::Link(TWebLinkType AType) const {
  for (const auto& link : FLinks)
    if (link->LinkType == AType) return link.get();
  return nullptr;
}

void TORUWebLinks::PopulateMenu(QMenu& AMenu, bool AIncCoordCopyToClipBrd) const {
  (void)AIncCoordCopyToClipBrd;
  // The menu may be filled many times, so the old entries go first. The actions keep plain
  // pointers to links owned by FLinks, so this object must outlive them.
  AMenu.clear();
  for (const auto& link : FLinks) {
    const TWebLink* l = link.get();
    AMenu.addAction(l->Caption, [l] { l->Visit(); });
  }
}
