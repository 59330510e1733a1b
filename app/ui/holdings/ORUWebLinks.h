#pragma once
// TORUWebLinks: turns a postcode, town, address or coordinates into the
// addresses of property web sites (maps, rating lists, property searches).
// Typed text is percent-encoded before it goes into an address.

#include <QString>
#include <memory>
#include <vector>

class QMenu;
class TORUWebLinks;

enum TWebLinkType {
  wlUnknown,
  wlGoogleMaps,
  wlVirtualEarth,
  wlRatingLists,
  wlRatingLists2010,
  wlLandRegistry,
  wlShopProperty,
  wlNovaLoca,
  wlScottishAssessors,
  wlCompletelyRetail,
  wlVOA,
  wlTrafficCounts,
  wlGoogleAddress
};

class TWebLink {
 public:
  TWebLink(TORUWebLinks& AOwner, TWebLinkType AType, const QString& ACaption)
      : Owner(AOwner), LinkType(AType), Caption(ACaption) {}
  virtual ~TWebLink() = default;
  // The address to visit; empty when the link has nothing to go on.
  virtual QString Address() const = 0;
  // Opens the address with the desktop; an empty one does nothing.
  void Visit() const;

  TORUWebLinks& Owner;
  TWebLinkType LinkType;
  QString Caption;
  bool SupportWorldCoord = false;
  bool SupportPostalCode = false;
  bool SupportTownName = false;
  bool SupportAddress = false;
};

class TSimpleWebLink : public TWebLink {
 public:
  using TWebLink::TWebLink;
  QString Address() const override;
  QString ValueByPostalCode, ValueByWorldCoord, ValueByTownName;  // address templates
  QString SpaceReplacement = "+";
  int PostalCodeWidth = 4;
};

class TGoogleMapsLink : public TWebLink {
 public:
  TGoogleMapsLink(TORUWebLinks& AOwner, const QString& ASite);
  QString Address() const override;

 private:
  QString FSite;
};

class TORUWebLinks {
 public:
  TORUWebLinks();
  ~TORUWebLinks();

  QString SiteName, TownName, Address;
  bool FullSearch = true;
  bool ShowIncomplete = true;
  const QString& PostCode() const { return FPostCode; }
  void SetPostCode(const QString& AValue) {
    if (AValue != FPostCode) FPostCode = AValue;
  }
  double Latitude = -91;
  double Longitude = -180;
  bool CoordinatesValid() const {
    return Latitude >= -90 && Latitude <= 90 && Longitude >= -180 && Longitude <= 180;
  }
  void ClearCoordinates() {
    Latitude = -91;
    Longitude = -180;
  }

  const std::vector<std::unique_ptr<TWebLink>>& Links() const { return FLinks; }
  const TWebLink* Link(TWebLinkType AType) const;
  // One entry per link, captioned with its caption; choosing one visits it.
  void PopulateMenu(QMenu& AMenu, bool AIncCoordCopyToClipBrd = false) const;

 private:
  QString FPostCode;
  std::vector<std::unique_ptr<TWebLink>> FLinks;
};
