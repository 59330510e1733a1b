/*
 * Checks how the setters of the gateway client module change one another's values, which errors
 * come up when a call is made too early, and that results are delivered to handlers that still
 * exist. The setter test keeps one module throughout, so its steps depend on the state left by
 * those before them. Expected errors are compared as text through ErrorOf.
 */
#include <gtest/gtest.h>

#include <string>

#include "../RmtTestSupport.h"
#include "remote_support/TRmtSimpleValue.h"
#include "remote_support/gateway/TRmtClientModule.h"
#include "remote_support/gateway/TRmtResult.h"

TEST(RmtClientModule, SetterRules) {
  TRmtClientModule m;
  EXPECT_EQ(ErrorOf([&] { m.SetEncryptionKey(-1); }), "Negative values not allowed for EncryptionKey.");

  m.SetForceEncryption(true);
  EXPECT_TRUE(m.AutoSessions());
  EXPECT_EQ(m.EncryptionKey(), 16) << "forcing needs a key length";
  m.SetEncryptionKey(8);
  m.SetForceEncryption(true);
  EXPECT_EQ(m.EncryptionKey(), 8) << "a key length already set stays";

  // A key length of zero also switches forcing off, the reverse of forcing filling in 16 when no
  // length is set.
  m.SetEncryptionKey(0);
  EXPECT_FALSE(m.ForceEncryption());

  m.SetAutoSessions(false);
  m.SetEncryptionKey(4);
  EXPECT_TRUE(m.AutoSessions());

  m.SetAutoLogin(true);
  m.SetForceEncryption(true);
  // Encryption and automatic login both depend on sessions, so switching sessions off clears them
  // together: the length drops from 4 to 0.
  m.SetAutoSessions(false);
  EXPECT_EQ(m.EncryptionKey(), 0);
  EXPECT_FALSE(m.AutoLogin());
  EXPECT_FALSE(m.ForceEncryption());
  m.SetAutoLogin(true);
  EXPECT_TRUE(m.AutoSessions());

  m.SetModuleHost("gw.example.com");
  EXPECT_EQ(m.ModuleHost(), "GW.EXAMPLE.COM");
  m.SetModuleFileName("cgi-bin/x.dll/gate");
  EXPECT_EQ(m.ModuleFileName(), "/cgi-bin/x.dll/gate");
  m.SetModuleFileName("/$rdgate");
  EXPECT_EQ(m.ModuleFileName(), "/$rdgate");
}

TEST(RmtClientModule, CallAndPostMessages) {
  TRmtClientModule m;
  TRmtResult handler;
  EXPECT_EQ(ErrorOf([&] { m.Call(&handler); }), "No data defined. Use the Data property before \"Call\".");
  EXPECT_EQ(ErrorOf([&] { m.Post(); }),
            "Have to use \"StartCalls\" before \"Post\",\r\nto post multiple calls in one request.");
  // With data present the first check passes, and the call gets as far as the missing file name.
  m.Data().NewFunction("Get");
  EXPECT_EQ(ErrorOf([&] { m.Call(&handler); }), "Module FileName is undefined. Can not Post the request.");
}

TEST(RmtResult, OnlyLiveHandlersFire) {
  int returned = 0;
  auto h = std::make_unique<TRmtResult>();
  h->OnReturn = [&](TRmtHttpConnectionBase*, TRmtValueObject*, TRmtValue*) { ++returned; };
  const TRmtResult* id = h.get();
  TRmtValue v;
  TRmtResult::DeliverResult(id, nullptr, nullptr, &v);
  EXPECT_EQ(returned, 1);
  TRmtResult::DeliverAbort(id, nullptr, nullptr, &v);  // no RequestAborted: nothing happens
  EXPECT_TRUE(TRmtResult::IsAlive(id));
  // From here id points to a destroyed object, so both calls below must look the address up before
  // using it.
  h.reset();
  EXPECT_FALSE(TRmtResult::IsAlive(id));
  TRmtResult::DeliverResult(id, nullptr, nullptr, &v);  // dropped without error
  EXPECT_EQ(returned, 1);
}
