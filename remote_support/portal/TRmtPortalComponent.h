#pragma once
// The common base of the portal's components: the portal client and the
// portal modules attached to it.

class TRmtPortalComponent {
 public:
  // Read-only, not stored with the component.
  static constexpr const char* Version_Portal = "2.50";

  virtual ~TRmtPortalComponent() = default;
};
