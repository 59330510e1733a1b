#pragma once
// The X11 CLIPBOARD selection in the host's clipboard formats: text as the
// predefined Unicode (13) and 8-bit (1) text formats, file lists as
// "FileName" formats. Owning the selection needs someone to answer other
// programs' requests: a thread with a connection of its own does.

#include <memory>
#include <string>
#include <vector>

#include "remote_support/screen/TRmtDesktop.h"

class TRmtX11Clipboard {
 public:
  explicit TRmtX11Clipboard(std::string displayName);
  ~TRmtX11Clipboard();
  TRmtX11Clipboard(const TRmtX11Clipboard&) = delete;
  TRmtX11Clipboard& operator=(const TRmtX11Clipboard&) = delete;

  std::vector<TRmtClipFormat> Formats();
  void Set(const std::vector<TRmtClipFormat>& formats);

 private:
  struct Owner;
  std::string displayName_;
  std::unique_ptr<Owner> owner_;
};
