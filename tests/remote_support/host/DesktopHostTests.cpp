/*
 * Tests the desktop host module against a fake screen, a fake desktop state and a fake portal
 * client, with a clock the tests set by hand. A viewer enters through the group "idesk", gets the
 * first image there and is moved to "desk"; the gateway's report of that move makes it a
 * subscriber. From then on SendCycle asks the host for frames, and viewers' calls come in through
 * Send. Checks read the client's log for what went out and the desktop state for the input that
 * arrived. Further tests cover stored options, the setting tables, file copying and a desktop that
 * cannot be opened.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakePortalClient.h"
#include "remote_support/TRmtRecord.h"
#include "remote_support/host/TRmtPDesktopHost.h"
#include "remote_support/screen/RmtClipboard.h"
#include "remote_support/transfer/TRmtPFileTransfer.h"
#include "tests/remote_support/screen/FakeDesktop.h"

namespace {

std::unique_ptr<TRmtFunctionInfo> Call(const std::string& name) {
  auto f = std::make_unique<TRmtFunctionInfo>();
  f->SetFunctionName(name);
  return f;
}

// A host module on a fake desktop and a fake client; "ann" may use the
// host, "bob" is asked about and the local user says no.
struct Host : ::testing::Test {
  Host() {
    screen.Fill({0, 0, 32, 16}, 0x00336699);
    // Each desktop opened here shares the fixture's screen and state, so a test can repaint, move
    // the cursor or read the input of a desktop the host already owns.
    host.OpenDesktop = [this](std::string&) { return std::make_unique<FakeDesktop>(screen, desk); };
    // The host's time is the clock field, which stands still unless a test sets it.
    host.Now = [this] { return clock; };
    host.CopyWaitMs = 0;
    client.SetGUsers({"ann", "eve"});
    client.OnAskUser = [this](TAbsPortalClient* c, const std::string& u) {
      asked.push_back(u);
      // Answers from within the question, so the refusal is in force before the message that
      // raised it is handled.
      c->AnswerUser(u, false);
    };
    host.SetClient(&client);
    host.OnUserJoined = [this](TRmtPModule*, const std::string& u) { events.push_back("joined " + u); };
    host.OnUserLeft = [this](TRmtPModule*, const std::string& u) { events.push_back("left " + u); };
  }
  ~Host() override { host.SetClient(nullptr); }

  // Starts hosting and brings the viewers in as the gateway would.
  void Watch(const std::vector<std::string>& users) {
    // The first image is taken during this call with the clock at its starting 1000, the moment
    // from which the frame-rate test counts.
    client.Start();
    // All viewers enter "idesk" in one batch and so share one first image; the separate reports in
    // "desk" then make them subscribers.
    client.Batch([&] {
      for (const auto& u : users) client.Joined("idesk", u);
    });
    for (const auto& u : users) client.Joined("desk", u);
    // Drops the joining traffic, so the test's log starts with what the test itself causes.
    client.log.clear();
    client.slotFree = true;
  }
  void Send(const std::string& user, std::unique_ptr<TRmtFunctionInfo> call) {
    client.Batch([&] { client.Received(user, *call); });
  }

  FakeScreen screen{32, 16};
  FakeDesktop::State desk;
  FakePortalClient client;
  TRmtPDesktopHost host;
  int64_t clock = 1000;
  std::vector<std::string> events, asked;
};

}  // namespace

TEST_F(Host, TwoViewersJoiningInOneBatchShareOneFirstImage) {
  client.Start();
  // The image goes to "idesk" while both viewers are still in it. Each is then added to "desk"
  // before being removed from "idesk", so nobody is without a group in between.
  client.Batch([&] {
    client.Joined("idesk", "ann");
    client.Joined("idesk", "eve");
  });
  EXPECT_EQ(client.log,
            (std::vector<std::string>{"group idesk: desk init,cur", "add ann to desk",
                                      "remove ann from idesk", "add eve to desk", "remove eve from idesk"}));
  EXPECT_EQ(events, (std::vector<std::string>{"joined ann", "joined eve"}));
  EXPECT_EQ(host.SubscriberCount(), 0) << "subscribed only when the gateway reports them in \"desk\"";
  client.Joined("desk", "ann");
  client.Joined("desk", "eve");
  EXPECT_EQ(host.SubscriberCount(), 2);

  // Leaving "idesk" after the move is no departure; leaving "desk" is.
  client.Left("idesk", "ann");
  client.Left("desk", "ann");
  // The repeated report raises no second "left ann".
  client.Left("desk", "ann");
  EXPECT_EQ(events, (std::vector<std::string>{"joined ann", "joined eve", "left ann"}));
}

TEST_F(Host, ViewersWithoutTheRightToViewGetNothing) {
  host.SetGAllowView(false);
  host.SetGAllowView_Super(false);
  client.Start();
  client.Batch([&] { client.Joined("idesk", "ann"); });
  // Being in the group is not enough: without the right to view, ann is not counted as a
  // subscriber.
  client.Joined("desk", "ann");
  EXPECT_EQ(host.SubscriberCount(), 0);
  for (const auto& line : client.log) EXPECT_EQ(line.find("init"), std::string::npos) << line;

  // Super users view by their own right.
  client.AddGSuperUser("zed");
  // GAllowView is still off, so zed's image can come from this right alone.
  host.SetGAllowView_Super(true);
  client.log.clear();
  client.Batch([&] { client.Joined("idesk", "zed"); });
  EXPECT_EQ(client.log.front(), "group idesk: desk init,cur");
}

TEST_F(Host, FramesGoToTheGroupOnlyWhenTheScreenChanged) {
  Watch({"ann"});
  struct Step {
    const char* why;
    bool change;
    const char* sent;
  };
  const Step steps[] = {{"unchanged since the first image", false, "group desk: desk cur"},
                        {"one block painted", true, "group desk: desk next,cur"},
                        {"unchanged again", false, "group desk: desk cur"}};
  // The steps build on each other: the third finds no change because the second's frame already
  // covered the paint. The clock does not move, so the grabs here rely on the default frame rate
  // imposing no wait.
  for (const Step& s : steps) {
    if (s.change) screen.Fill({0, 0, 4, 4}, 0x00FF0000);
    client.log.clear();
    client.SendCycle(host);
    EXPECT_EQ(client.log, std::vector<std::string>{s.sent}) << s.why;
  }
  // Each cycle had at least the cursor to send, and a cycle that sends something does not flush.
  EXPECT_EQ(client.flushes, 0);
}

TEST_F(Host, NothingToSendStillFlushesSoTheCycleGoesOn) {
  desk.cursor.Visible = false;
  client.Start();
  client.Joined("desk", "ann");  // no first image yet: nothing known of the cursor
  client.SendCycle(host);        // the first grab is the whole screen
  client.log.clear();
  client.SendCycle(host);
  EXPECT_TRUE(client.log.empty()) << testing::PrintToString(client.log);
  // One flush in total: the first cycle had the whole screen to send and did not need one.
  EXPECT_EQ(client.flushes, 1);
}

TEST_F(Host, FrameRateLimitsScreenGrabsNotTheCursor) {
  host.SetGFrameRate(TrdFrameRate::rdFrames1);
  Watch({"ann"});
  struct Step {
    int64_t at;
    bool grabbed;
    const char* why;
  };
  // The interval is 1000 ms from the last grab, and reaching it exactly is enough. At 1999 only
  // 999 ms have passed and the host waits; at 2000 it grabs and the count restarts, so 2500 is too
  // early and 3000 is due.
  const Step steps[] = {{1100, false, "100 ms after the first image"},
                        {1999, false, "1 ms short of a second"},
                        {2000, true, "a second after the first image"},
                        {2500, false, "half a second later"},
                        {3000, true, "a second after that"}};
  for (const Step& s : steps) {
    clock = s.at;
    desk.cursor.X += 1;  // the cursor moves every cycle
    // Grabs are counted even when the picture stays the same, so this shows the limit at work
    // where the log could not.
    const int before = screen.captures;
    client.log.clear();
    client.SendCycle(host);
    EXPECT_EQ(screen.captures > before, s.grabbed) << s.why;
    ASSERT_EQ(client.log.size(), 1u) << s.why;
    EXPECT_NE(client.log[0].find("cur"), std::string::npos) << s.why << ": the cursor goes out every cycle";
  }
}

TEST_F(Host, InputNeedsASubscriptionAndTheRightToControl) {
  client.SetGUsers({"ann", "eve"});
  host.SetGAllowControl(false);
  Watch({"ann"});
  struct Case {
    const char* name;
    const char* user;
    bool allowControl;
    bool reaches;
  };
  // The same viewer, ann, appears with control off and then on, without joining again: the right
  // is looked up when input arrives, not fixed when she subscribed.
  const Case cases[] = {
      {"view-only viewer", "ann", false, false},
      {"viewer that may control", "ann", true, true},
      {"allowed user who is not watching", "eve", true, false},
      {"unknown user, local user says no", "bob", true, false},
  };
  for (const Case& c : cases) {
    host.SetGAllowControl(c.allowControl);
    desk.events.clear();
    desk.clipboard.clear();
    client.log.clear();
    auto mouse = Call("mouse");
    mouse->SetAsInteger("d", 1);
    mouse->SetAsInteger("x", 5);
    mouse->SetAsInteger("y", 6);
    Send(c.user, std::move(mouse));
    auto key = Call("key");
    key->SetAsInteger("d", 'A');
    Send(c.user, std::move(key));
    auto cb = Call("cbrd");
    cb->SetAsString("s", "");
    Send(c.user, std::move(cb));
    Send(c.user, Call("gcbrd"));
    if (c.reaches) {
      // The pointer moves before the button goes down, so the press lands at 5,6.
      EXPECT_EQ(desk.events, (std::vector<std::string>{"move 5,6", "button 0 down", "A down"})) << c.name;
      EXPECT_EQ(host.LastMouseUser(), c.user) << c.name;
    } else {
      EXPECT_TRUE(desk.events.empty()) << c.name << ": " << testing::PrintToString(desk.events);
      // The last call asks for the clipboard; an empty log shows that a viewer without control
      // does not get that either.
      EXPECT_TRUE(client.log.empty()) << c.name << ": " << testing::PrintToString(client.log);
    }
  }
  EXPECT_EQ(asked, std::vector<std::string>{"bob"}) << "asked once, at bob's first message";
}

TEST_F(Host, MouseAndKeyFieldsAreTakenInOrderAndByKind) {
  Watch({"ann"});
  struct Case {
    const char* name;
    const char* call;
    std::vector<std::pair<std::string, int>> ints;
    std::vector<std::pair<std::string, std::string>> texts;
    std::vector<std::string> events;
  };
  // Button fields count from 1 and the desktop from 0, so u=2 releases button 1. A wheel call
  // without x and y leaves the pointer where it is. A "d" of the wrong kind is ignored, but the
  // move in the same call still happens. When a key call has both "d" and "u", just the "d" is
  // carried out.
  const Case cases[] = {
      {"right button up", "mouse", {{"u", 2}, {"x", 3}, {"y", 4}}, {}, {"move 3,4", "button 1 up"}},
      {"middle button down", "mouse", {{"d", 3}, {"x", 1}, {"y", 1}}, {}, {"move 1,1", "button 2 down"}},
      {"wheel", "mouse", {{"w", -120}}, {}, {"wheel -120"}},
      {"down as text is a move", "mouse", {{"x", 7}, {"y", 8}}, {{"d", "1"}}, {"move 7,8"}},
      {"key down before up", "key", {{"u", 'B'}, {"d", 'A'}}, {}, {"A down"}},
      {"Windows key with R", "key", {{"lw", 'R'}}, {}, {"LWin down", "R down", "R up", "LWin up"}},
  };
  for (const Case& c : cases) {
    desk.events.clear();
    auto call = Call(c.call);
    // Fields go in as listed, so in the down-before-up case "u" is set first and the preference
    // for "d" cannot come from the order of the fields.
    for (const auto& [n, v] : c.ints) call->SetAsInteger(n, v);
    for (const auto& [n, v] : c.texts) call->SetAsString(n, v);
    Send("ann", std::move(call));
    EXPECT_EQ(desk.events, c.events) << c.name;
  }
}

TEST_F(Host, ClipboardIsSentOnlyWhenItChanged) {
  Watch({"ann"});
  desk.clipboard = {{"", 1, "hello"}};
  Send("ann", Call("gcbrd"));
  Send("ann", Call("gcbrd"));
  EXPECT_EQ(client.log, std::vector<std::string>{"to ann: cbrd s"}) << "the second asks without a change";

  // What the viewer put there is not echoed back.
  FakeDesktop other(screen, desk);
  desk.clipboard = {{"", 1, "from viewer"}};
  // A second desktop on the same state encodes the text in the form a viewer sends. The clipboard
  // is cleared afterwards, so finding the text there again proves that the host wrote it.
  const std::string viewers = ReadClipboard(other);
  desk.clipboard.clear();
  auto cb = Call("cbrd");
  cb->SetAsString("s", viewers);
  Send("ann", std::move(cb));
  EXPECT_EQ(desk.clipboard, (std::vector<TRmtClipFormat>{{"", 1, "from viewer"}}));
  client.log.clear();
  // The host's own write counts as known content, so this request finds no change to report.
  Send("ann", Call("gcbrd"));
  EXPECT_TRUE(client.log.empty()) << testing::PrintToString(client.log);

  // An emptied clipboard goes out as "cbrd" without "s".
  desk.clipboard.clear();
  Send("ann", Call("gcbrd"));
  EXPECT_EQ(client.log, std::vector<std::string>{"to ann: cbrd"});
}

TEST_F(Host, RefreshRequestsNeedViewingRightsAndNoFields) {
  Watch({"ann"});
  auto withField = Call("desk");
  withField->SetAsBoolean("x", true);
  Send("ann", std::move(withField));
  EXPECT_TRUE(client.log.empty()) << "a \"desk\" call with a field is no refresh request";
  // The request is met by adding eve to "idesk", where new viewers get the first image, so a
  // refresh takes the same path as joining.
  Send("eve", Call("desk"));  // allowed, not watching: needs no subscription
  Send("bob", Call("desk"));  // refused by the local user
  EXPECT_EQ(client.log, std::vector<std::string>{"add eve to idesk"});
}

TEST_F(Host, OptionsAreStoredOnTheGatewayNegatedWhereNamedNo) {
  host.GwStoreParams = true;
  host.SetGAllowView(false);
  // Setting the value it already has leaves no second line in the log.
  host.SetGAllowView(false);
  host.SetGFullScreen(false);
  host.SetGSendImageInBlocks(true);
  host.SetGColorLimit(TrdColorLimit::rdColor32bit);
  host.SetGFrameRate(TrdFrameRate::rdFrames1);
  host.SetGAllowControl_Super(false);
  // Turning full screen off is stored as ScreenRegion set to true, so that option is negated too
  // although its name has no "No".
  EXPECT_EQ(client.log,
            (std::vector<std::string>{"param NoViewDesktop=B=T;", "param ScreenRegion=B=T;",
                                      "param ImageInBlocks=B=T;", "param ColorLimit=I=9;",
                                      "param FrameRate=I=10;", "param NoSuperControlDesktop=B=T;"}));

  // Read back; missing parameters read false and 0.
  TRmtRecord params;
  params.SetAsBoolean("NoControlDesktop", true);
  params.SetAsInteger("FrameRate", 5);
  // Absent parameters overwrite options as well: GAllowView and GFullScreen were false and turn
  // true, because their negated parameters read false. Numbers are positions in the enum, so
  // FrameRate 5 becomes rdFrames10 and the missing ColorLimit, read as 0, becomes rdColor8bit.
  host.ModuleParams(nullptr, &params);
  EXPECT_TRUE(host.GAllowView());
  EXPECT_FALSE(host.GAllowControl());
  EXPECT_TRUE(host.GAllowControl_Super());
  EXPECT_TRUE(host.GFullScreen());
  EXPECT_FALSE(host.GSendImageInBlocks());
  EXPECT_EQ(host.GColorLimit(), TrdColorLimit::rdColor8bit);
  EXPECT_EQ(host.GFrameRate(), TrdFrameRate::rdFrames10);
}

TEST(RmtDesktopHostTables, ColourLimitsAndFrameRates) {
  // Rows from the colour-limit and frame-rate tables of the module's settings.
  const TRmtColorSettings c8 = RmtColorSettings(TrdColorLimit::rdColor8bit);
  EXPECT_EQ(c8.BPPLimit, 1);
  EXPECT_EQ(c8.Mask16, 0xCF38CF38u);
  EXPECT_EQ(c8.Mask32, 0x00E0E0E0u);
  const TRmtColorSettings c16 = RmtColorSettings(TrdColorLimit::rdColor16bit);
  EXPECT_EQ(c16.Mask32, 0x80F8F8F8u);
  EXPECT_EQ(RmtColorSettings(TrdColorLimit::rdColor4bit).BPPLimit, 0);
  EXPECT_EQ(RmtColorSettings(TrdColorLimit::rdColor12bit).Mask16, 0xEFBCEFBCu);
  EXPECT_EQ(RmtColorSettings(TrdColorLimit::rdColor32bit).Mask32, 0u);
  // The interval is 1000 ms divided by the frames per second, for example 1000 / 8 = 125. The
  // maximum rate gives 0, so no time has to pass between grabs.
  EXPECT_EQ(RmtFrameInterval(TrdFrameRate::rdFramesMax), 0);
  EXPECT_EQ(RmtFrameInterval(TrdFrameRate::rdFrames40), 25);
  EXPECT_EQ(RmtFrameInterval(TrdFrameRate::rdFrames8), 125);
  EXPECT_EQ(RmtFrameInterval(TrdFrameRate::rdFrames1), 1000);
}

TEST_F(Host, FilesCopiedByAViewerGoThroughTheLinkedFileTransfer) {
  TRmtPFileTransfer files;
  files.BeTheHost = true;
  files.SetClient(&client);
  host.SetFileTransfer(&files);
  Watch({"ann"});
  // The path has 15 characters; the explicit length of 16 keeps the zero byte at its end in the
  // data.
  desk.clipboard = {{"FileName", 0, std::string("/tmp/report.pdf\0", 16)}};
  auto copy = Call("key");
  copy->SetAsString("s", "COPY");
  Send("ann", std::move(copy));
  EXPECT_EQ(client.log, std::vector<std::string>{"add ann to file"}) << "the partnership opens for the offer";

  // The transfer module is local while the host lives in the fixture, so it is taken off the
  // client and unlinked from the host before it goes out of scope.
  files.SetClient(nullptr);
  host.SetFileTransfer(nullptr);
  EXPECT_EQ(files.LinkedCount(), 0);
}

TEST_F(Host, NoDesktopToShareIsSaidPlainly) {
  // Failure is reported as a null desktop with the reason in problem. The host keeps that text for
  // DesktopProblem(), and viewers can still join without getting an image.
  host.OpenDesktop = [](std::string& problem) {
    problem = "Desktop sharing needs an X11 session: this is a Wayland session.";
    return std::unique_ptr<TRmtDesktop>();
  };
  // The desktop is opened no earlier than this, so replacing OpenDesktop after the fixture has
  // attached the client still takes effect.
  client.Start();
  EXPECT_EQ(host.DesktopProblem(), "Desktop sharing needs an X11 session: this is a Wayland session.");
  client.Batch([&] { client.Joined("idesk", "ann"); });
  for (const auto& line : client.log)
    EXPECT_EQ(line.find("init"), std::string::npos) << "no image without a desktop";
}
