/*
 * Drives the access lists and the module list of a TRmtPortalCli in memory, with no gateway behind
 * it. The list tests attach two connections that only queue, change users or the restriction flag,
 * then drain the sending queue and compare the calls as code text. Draining empties the queue, so
 * a check sees just what was sent since the one before. The other tests cover who is let in, and
 * how modules join a client, keep subscribers and let go of linked modules.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../RmtTestSupport.h"
#include "FakeConnection.h"
#include "remote_support/TRmtValue.h"
#include "remote_support/portal/TRmtPortalCli.h"

namespace {

// The calls the client sent to the gateway, as code text.
std::vector<std::string> Drain(FakeConnection& c) {
  // Looks at the first call of a request only, and dereferences it: CallOf gives null for a
  // request without a call, so whatever is queued here must carry one.
  std::vector<std::string> calls;
  while (auto job = c.TakeFront()) calls.push_back(FakeConnection::CallOf(*job)->toCodeText());
  return calls;
}

// The modules are handed the addresses of both connections. The tests declare the connections
// before the client, so the client is destroyed first.
void Attach(TRmtPortalCli& client, FakeConnection& recv, FakeConnection& send) {
  client.ReceivingModule().SetConnection(&recv);
  client.SendingModule().SetConnection(&send);
  client.ReceivingModule().SetModuleFileName("/$rdgate");
  client.SendingModule().SetModuleFileName("/$rdgate");
}

}  // namespace

TEST(RmtAccessLists, ChangesGoToTheGatewayOncePerName) {
  FakeConnection recv, send;
  TRmtPortalCli client;
  Attach(client, recv, send);

  client.SetGRestrictAccess(true);
  EXPECT_TRUE(Drain(send).empty()) << "GwStoreParams off: only the local flag";

  client.GwStoreParams = true;
  // The spaces around the name are dropped before it is sent.
  client.AddGUser(" ann ");
  EXPECT_EQ(Drain(send), std::vector<std::string>{"FC=User.Add;RE=1;AllowUsers:RE=1;ann:B=T;"});
  client.SetGUsers({"ANN"});
  EXPECT_TRUE(Drain(send).empty()) << "the same names, in another case, send nothing";
  // Only the difference travels: ann is listed already, so the single call adds bob although the
  // new list names both.
  client.SetGUsers({"bob", "ann"});
  EXPECT_EQ(Drain(send), std::vector<std::string>{"FC=User.Add;RE=1;AllowUsers:RE=1;bob:B=T;"});
  // The call carries the name as it is listed, ann, not the spelling passed in. Its value is empty
  // where an add sends T.
  client.DeleteGUser("Ann");
  EXPECT_EQ(Drain(send), std::vector<std::string>{"FC=User.Del;RE=1;AllowUsers:RE=1;ann:B=;"});
  // Passed as zed, amy but sent in name order, one request for each name.
  client.SetGSuperUsers({"zed", "amy"});
  EXPECT_EQ(Drain(send), (std::vector<std::string>{"FC=User.Add;RE=1;SuperUsers:RE=1;amy:B=T;",
                                                   "FC=User.Add;RE=1;SuperUsers:RE=1;zed:B=T;"}));
  // The flag was set locally before GwStoreParams was on, so this is a real change from true to
  // false and goes out.
  client.SetGRestrictAccess(false);
  EXPECT_EQ(Drain(send), std::vector<std::string>{"FC=User.Set;RE=1;RestrictAccess:B=;"});
  EXPECT_EQ(client.GUsers(), std::vector<std::string>{"bob"});
}

TEST(RmtAccessLists, LoadedFromTheGatewayWithoutCallingBack) {
  FakeConnection recv, send;
  TRmtPortalCli client;
  Attach(client, recv, send);
  client.GwStoreParams = true;
  // RE gives the number of entries that follow: three at the top, three in AllowUsers. Of those
  // three names only zoe and adam have B=T; gone does not and is left out of the list, which comes
  // back sorted.
  auto params = TRmtRecord::CreateFromCode(
      "RE=3;RestrictAccess:B=T;AllowUsers:RE=3;zoe:B=T;gone:X=;adam:B=T;SuperUsers:RE=1;Boss:B=T;");
  client.LoadAccessLists(*params);
  EXPECT_TRUE(client.GRestrictAccess());
  EXPECT_EQ(client.GUsers(), (std::vector<std::string>{"adam", "zoe"}));
  EXPECT_TRUE(client.IsSuperUser("BOSS"));
  EXPECT_TRUE(Drain(send).empty());
  // GwStoreParams is on, so a name that differed from the loaded list would be sent here.
  client.SetGUsers({"adam", "zoe"});
  EXPECT_TRUE(Drain(send).empty()) << "both sides were equal";
}

TEST(RmtAccessLists, NobodyIsLetInByDefault) {
  TRmtPortalCli client;
  EXPECT_FALSE(client.IsUserAllowed("staff")) << "no list entry and no answer";
  client.OnAskUser = [](TAbsPortalClient*, const std::string&) {};
  EXPECT_FALSE(client.IsUserAllowed("staff")) << "asking is for messages; a check does not say yes";
  client.AnswerUser("staff", true);
  EXPECT_FALSE(client.IsUserAllowed("staff")) << "an answer to no question";

  client.AddGSuperUser("boss");
  EXPECT_TRUE(client.IsUserAllowed("BOSS"));
  client.AddGUser("listed");
  client.SetGRestrictAccess(true);
  EXPECT_TRUE(client.IsUserAllowed("Listed"));
  EXPECT_FALSE(client.IsUserAllowed("boss")) << "restricted: only the list";
}

TEST(RmtPortalModules, ListsAndSubscriptions) {
  TRmtPortalCli client;
  TRmtPModule a, b;
  a.SetClient(&client);
  b.SetClient(&client);
  // SetClient has listed both already, as a, b. Adding a again gives b, a: index 1 is now a, the
  // count stays 2 and index 2 is past the end.
  client.Modules().Add(&a);
  EXPECT_EQ(client.Modules().Get(1), &a) << "adding a listed module moves it to the end";
  EXPECT_EQ(ErrorOf([&] { client.Modules().Get(2); }), "TRmtPModuleList.Get returned NIL");
  client.Modules().Remove(nullptr);
  EXPECT_EQ(client.Modules().Count(), 2);

  // The result tells whether anything changed. ANN is the same subscriber as ann, so the second
  // call gives false, as does removing a name that was not there.
  EXPECT_TRUE(a.SetSubscribed("ann", true));
  EXPECT_FALSE(a.SetSubscribed("ANN", true));
  EXPECT_TRUE(a.SetSubscribed("bob", true));
  EXPECT_FALSE(a.SetSubscribed("nobody", false));
  EXPECT_TRUE(a.SetSubscribed("ann", false));
  EXPECT_EQ(a.SubscriberCount(), 1);
  EXPECT_TRUE(a.SetSubscribed("bob", false));
  EXPECT_EQ(a.SubscriberCount(), 0);
  EXPECT_FALSE(a.IsSubscribed("ann"));

  // A null client takes the module off the list, which leaves a alone.
  b.SetClient(nullptr);
  EXPECT_EQ(client.Modules().Count(), 1);
  // A module that uses another links itself there and lets go when that one goes.
  struct Desk : TRmtPModule {
    TRmtPModule* files = nullptr;
    void Use(TRmtPModule* m) {
      files = m;
      m->LinkModule(this);
    }
    // Called when a linked module goes. The pointer has to be cleared here, or the desk would keep
    // the address of a destroyed object.
    void ReleaseLink(Sender, TRmtPModule* m) override {
      if (m == files) {
        m->UnlinkModule(this);
        files = nullptr;
      }
    }
  } desk;
  {
    // The inner block ends the life of files while the desk lives on, so the check after it sees
    // the effect of the destruction.
    TRmtPModule files;
    desk.Use(&files);
    EXPECT_EQ(files.LinkedCount(), 1);
  }
  EXPECT_EQ(desk.files, nullptr);
}
