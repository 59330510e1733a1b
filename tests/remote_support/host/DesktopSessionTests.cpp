// The desktop host on an Xvfb screen, watched and worked by a viewer
// through the test gateway.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../RmtGatewayTestSupport.h"
#include "remote_support/TRmtValue.h"
#include "remote_support/host/TRmtPDesktopHost.h"
#include "remote_support/portal/TRmtHttpPortalClient.h"
#include "remote_support/screen/TRmtScreenDecoder.h"
#include "remote_support/screen/x11/TRmtX11Desktop.h"
#include "tests/remote_support/RmtXvfb.h"

#include <X11/Xlib.h>

namespace {

// The viewer's side: applies the frames it receives to its own image.
struct Viewer : TRmtPModule {
  // Built from received frames alone, so its pixels show what really crossed the gateway.
  TRmtScreenDecoder image;
  int inits = 0, nexts = 0;
  void DataReceived(Sender, const std::string&, TRmtFunctionInfo& call) override {
    if (call.FunctionName() != "desk") return;
    // Handled before "next", so a call carrying both would start from the new image and then apply
    // the change to it.
    if (!call.IsNull("init")) {
      ++inits;
      image.ApplyCode(call.AsString("init"));
    }
    if (!call.IsNull("next")) {
      ++nexts;
      image.ApplyCode(call.AsString("next"));
    }
  }
};

// The secure key and the password formed from the user name must match the options the test starts
// its gateway with. The host flag makes that side visible and lets it store its options on the
// gateway.
void Configure(TRmtHttpPortalClient& c, const std::string& port, const std::string& user, bool host) {
  c.SetGateAddr("127.0.0.1");
  c.SetGatePort(port);
  c.SetUserVisible(host);
  c.GwStoreParams = host;
  c.SetDataEncrypt(16);
  c.SetDataForceEncrypt(true);
  c.SetDataSecureKey("sk");
  c.SetLoginUserName(user);
  c.SetLoginPassword(user + "pw");
}

// Fills a rectangle of the root window in a 24-bit colour.
void Paint(Display* dpy, int x, int y, int w, int h, unsigned long rgb) {
  GC gc = XCreateGC(dpy, DefaultRootWindow(dpy), 0, nullptr);
  XSetForeground(dpy, gc, rgb);
  XFillRectangle(dpy, DefaultRootWindow(dpy), gc, x, y, unsigned(w), unsigned(h));
  XFreeGC(dpy, gc);
  // Waits until the X server has drawn, so a grab made over another connection after Paint returns
  // sees the new colour.
  XSync(dpy, False);
}

// Press and position travel in one call, so a moved pointer is enough to tell that the host
// accepted the click.
std::unique_ptr<TRmtFunctionInfo> Click(int x, int y) {
  auto f = std::make_unique<TRmtFunctionInfo>();
  f->SetFunctionName("mouse");
  f->SetAsInteger("d", 1);
  f->SetAsInteger("x", x);
  f->SetAsInteger("y", y);
  return f;
}

}  // namespace

TEST(RmtDesktopSession, ViewerSeesTheScreenAndControlsOnlyWhenAllowed) {
  Xvfb server("64x40x24");
  ASSERT_FALSE(server.Name().empty()) << "Xvfb did not start";
  Display* dpy = XOpenDisplay(server.Name().c_str());
  ASSERT_NE(dpy, nullptr);
  Paint(dpy, 0, 0, 64, 40, 0xFFFFFF);
  // Covers x 8 to 23 and y 4 to 11. The checks below therefore expect blue at 8,4 and 23,11, the
  // two extreme corners, and white at 24,12, just outside.
  Paint(dpy, 8, 4, 16, 8, 0x0000FF);

  TestGateway gateway(
      {"--user", "host:hostpw", "--user", "staff:staffpw", "--secure-key", "sk", "--hold-ms", "300"});
  ASSERT_FALSE(gateway.Port().empty());
  TRmtHttpPortalClient hostClient, staffClient;
  Configure(hostClient, gateway.Port(), "host", true);
  Configure(staffClient, gateway.Port(), "staff", false);
  hostClient.SetGRestrictAccess(true);  // only the listed users, nobody asked
  hostClient.SetGUsers({"staff"});

  TRmtPDesktopHost desktop;
  // Pixels are compared exactly below, so the colour limit must not coarsen them.
  desktop.SetGColorLimit(TrdColorLimit::rdColor32bit);
  desktop.SetGAllowControl(false);
  // The host opens its own desktop on the same X server by name; dpy stays the test's separate
  // connection for painting and for reading the pointer.
  desktop.OpenDesktop = [&](std::string& problem) {
    return std::unique_ptr<TRmtDesktop>(TRmtX11Desktop::Open(server.Name(), problem));
  };
  std::vector<std::string> events;
  desktop.OnUserJoined = [&](TRmtPModule*, const std::string& u) { events.push_back("joined " + u); };
  desktop.OnUserLeft = [&](TRmtPModule*, const std::string& u) { events.push_back("left " + u); };
  // Both modules are attached before either client goes active, so they are in place for whatever
  // the start brings.
  desktop.SetClient(&hostClient);
  Viewer viewer;
  viewer.SetClient(&staffClient);
  bool hostStarted = false, staffStarted = false;
  hostClient.OnStart = [&](TAbsPortalClient*, TRmtValueObject*) { hostStarted = true; };
  staffClient.OnStart = [&](TAbsPortalClient*, TRmtValueObject*) { staffStarted = true; };
  hostClient.SetActive(true);
  staffClient.SetActive(true);
  ASSERT_TRUE(RunUntil([&] { return hostStarted && staffStarted; }));

  // This puts staff in the host's "idesk" group; the host answers with the first image and moves
  // staff on to "desk". The image arrives at the viewer and the subscription at the host, so the
  // wait covers both.
  gateway.Command("join host idesk staff");
  ASSERT_TRUE(RunUntil([&] { return viewer.inits > 0 && desktop.SubscriberCount() == 1; }));
  EXPECT_EQ(events, std::vector<std::string>{"joined staff"});
  ASSERT_EQ(viewer.image.Width(), 64);
  EXPECT_EQ(viewer.image.Pixel(0, 0), 0xFFFFFFu);
  EXPECT_EQ(viewer.image.Pixel(8, 4), 0x0000FFu);
  EXPECT_EQ(viewer.image.Pixel(23, 11), 0x0000FFu);
  EXPECT_EQ(viewer.image.Pixel(24, 12), 0xFFFFFFu);

  // A change reaches the viewer as a frame.
  Paint(dpy, 40, 20, 8, 8, 0xFF0000);
  ASSERT_TRUE(RunUntil([&] { return viewer.image.Pixel(44, 24) == 0xFF0000u; }));

  // View-only: the click does not move the pointer.
  Window root, child;
  int rx = 0, ry = 0, wx, wy;
  unsigned mask;
  staffClient.SendToUser(nullptr, "host", Click(30, 30));
  // An ignored click gives no event to wait for, so the test allows a fixed 800 ms for it to
  // arrive and be dropped.
  RunFor(800);
  XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &rx, &ry, &wx, &wy, &mask);
  EXPECT_FALSE(rx == 30 && ry == 30) << "a view-only viewer moved the pointer";
  EXPECT_EQ(desktop.LastMouseUser(), "");

  // Once control is allowed the same click lands.
  desktop.SetGAllowControl(true);
  // The viewer does not join again: the changed right applies to the subscription it already has.
  staffClient.SendToUser(nullptr, "host", Click(30, 30));
  // Waiting for the name first makes sure the host has taken the click before the pointer is
  // queried.
  ASSERT_TRUE(RunUntil([&] { return desktop.LastMouseUser() == "staff"; }));
  XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &rx, &ry, &wx, &wy, &mask);
  EXPECT_EQ(rx, 30);
  EXPECT_EQ(ry, 30);

  // Leaving "desk" rather than "idesk" is what ends a viewer's subscription.
  gateway.Command("leave host desk staff");
  ASSERT_TRUE(RunUntil([&] { return desktop.SubscriberCount() == 0; }));
  EXPECT_EQ(events, (std::vector<std::string>{"joined staff", "left staff"}));

  // The modules are detached first, so they take no part in the disconnects that follow.
  viewer.SetClient(nullptr);
  desktop.SetClient(nullptr);
  hostClient.Disconnect();
  staffClient.Disconnect();
  XCloseDisplay(dpy);
}
