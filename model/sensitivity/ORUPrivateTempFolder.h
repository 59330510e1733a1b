#pragma once
// A new folder only this user can enter (mode 0700), made inside a parent
// folder under a unique name, so two programs never share it. It is removed
// with everything in it when the object goes.

#include <string>

class TORUPrivateTempFolder {
 public:
  // Makes <AParentFolder><APrefix>XXXXXX; EInOutError when it cannot.
  TORUPrivateTempFolder(const std::string& AParentFolder, const std::string& APrefix);
  ~TORUPrivateTempFolder();
  TORUPrivateTempFolder(const TORUPrivateTempFolder&) = delete;
  TORUPrivateTempFolder& operator=(const TORUPrivateTempFolder&) = delete;

  // The folder, ending in "/".
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};
