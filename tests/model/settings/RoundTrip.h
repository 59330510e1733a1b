#pragma once
// Save -> load -> save helpers for the settings tests.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUObjectSaver.h"
#include "platform/StringList.h"

inline std::string SavedText(TORUSaveableObject* AObject) {
  TStringList lines;
  TORUObjectSaver::SaveObject(AObject, lines);
  return lines.Text();
}

// Loads the saved text of the object back as a T (null when the root is not a T).
template <class T>
std::unique_ptr<T> Reloaded(TORUSaveableObject* AObject) {
  TStringList lines;
  TORUObjectSaver::SaveObject(AObject, lines);
  std::unique_ptr<TORUSaveableObject> root(TORUObjectLoader::LoadObject(lines));
  T* typed = dynamic_cast<T*>(root.get());
  if (typed) root.release();
  return std::unique_ptr<T>(typed);
}

// Asserts that the object's text survives a load and a second save unchanged,
// and returns the reloaded object.
template <class T>
std::unique_ptr<T> ExpectRoundTrip(TORUSaveableObject* AObject) {
  const std::string first = SavedText(AObject);
  auto copy = Reloaded<T>(AObject);
  EXPECT_NE(copy, nullptr);
  if (copy) {
    EXPECT_EQ(SavedText(copy.get()), first);
  }
  return copy;
}
