/*
 * Exercises how a notifier passes messages to its subscribers, both through raw tickets and
 * through TORUSubscription, which ends its ticket by itself. Handlers append a name to a list of
 * calls, so each test can compare who was called and in what order. An error in a before-change
 * handler stops the round and reaches the sender, while after-change errors do not. The later
 * tests change the subscriber list in the middle of a message, or let the notifier go first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/tree/ORUNotify.h"

namespace {

// Three subscribers A, B, C; B's handlers raise.
struct Subscribers {
  TORUNotify notify{"Test"};
  std::vector<std::string> calls;
  std::vector<TORUNotifyTicket*> tickets;

  Subscribers() {
    for (std::string name : {"A", "B", "C"}) {
      TORUNotifyTicket* t = notify.GetNotificationTicket(name);
      // The name is captured by value, as the loop variable is gone when the handler runs. B
      // records its call before raising, so it appears in the list as well.
      auto handler = [this, name](TORUNotify* sender) {
        EXPECT_EQ(sender, &notify);
        calls.push_back(name);
        if (name == "B") throw std::runtime_error("veto");
      };
      t->BeforeChangeEvent = handler;
      t->AfterChangeEvent = handler;
      tickets.push_back(t);
    }
  }
  // The body runs before the members are destroyed, so the tickets are ended while the notifier
  // still exists.
  ~Subscribers() {
    for (auto* t : tickets) t->DeleteAndTidy();
  }
};

TEST(Notify, BeforeChangeErrorReachesSenderAndStops) {
  Subscribers s;
  EXPECT_THROW(s.notify.SendBeforeChangeMessage(), std::runtime_error);
  EXPECT_EQ(s.calls, (std::vector<std::string>{"A", "B"}));
}

TEST(Notify, AfterChangeErrorsAreSwallowedOneByOne) {
  Subscribers s;
  EXPECT_NO_THROW(s.notify.SendAfterChangeMessage());
  EXPECT_EQ(s.calls, (std::vector<std::string>{"A", "B", "C"}));
}

TEST(Notify, DisabledSendsNothing) {
  Subscribers s;
  s.notify.SetDisabled(true);
  s.notify.SendBeforeChangeMessage();
  s.notify.SendAfterChangeMessage();
  EXPECT_TRUE(s.calls.empty());
  s.notify.SetDisabled(false);
  s.notify.SendAfterChangeMessage();
  EXPECT_EQ(s.calls.size(), 3u);
}

TEST(Notify, SubscriberNamesAndEmptyHandlers) {
  TORUNotify n;
  n.SendBeforeChangeMessage();
  auto* t1 = n.GetNotificationTicket("");
  auto* t2 = n.GetNotificationTicket("");
  auto* t3 = n.GetNotificationTicket("Tree Frame");
  // Subscribers with an empty name are listed by number, and a name with a space is quoted. Ending
  // the second ticket does not renumber the first.
  EXPECT_EQ(n.GetListOfSubscribers(), "1,2,\"Tree Frame\"");
  EXPECT_NO_THROW(n.SendBeforeChangeMessage());  // no handlers set
  t2->DeleteAndTidy();
  EXPECT_EQ(n.GetListOfSubscribers(), "1,\"Tree Frame\"");
  t1->DeleteAndTidy();
  t3->DeleteAndTidy();
}

// A handler ending its own or a later ticket while the message is sent:
// nobody is skipped, nobody ended is called, nobody added is called.
TEST(Notify, UnsubscribingWhileSending) {
  TORUNotify n;
  std::vector<std::string> calls;
  TORUNotifyTicket* a = n.GetNotificationTicket("A");
  TORUNotifyTicket* b = n.GetNotificationTicket("B");
  TORUNotifyTicket* c = n.GetNotificationTicket("C");
  TORUNotifyTicket* d = n.GetNotificationTicket("D");
  TORUNotifyTicket* late = nullptr;
  a->AfterChangeEvent = [&](TORUNotify*) {
    calls.push_back("A");
    // The handler goes on using its captures after this call, so its function object must stay
    // alive until it returns.
    a->DeleteAndTidy();  // ends itself
    a = nullptr;
  };
  b->AfterChangeEvent = [&](TORUNotify*) {
    calls.push_back("B");
    c->DeleteAndTidy();  // ends a later one
    c = nullptr;
    // A ticket added during a round must wait for the next one, though it is listed at once.
    late = n.GetNotificationTicket("Late");
    late->AfterChangeEvent = [&](TORUNotify*) { calls.push_back("Late"); };
  };
  c->AfterChangeEvent = [&](TORUNotify*) { calls.push_back("C"); };
  d->AfterChangeEvent = [&](TORUNotify*) { calls.push_back("D"); };
  n.SendAfterChangeMessage();
  // C was ended by B before its turn, and Late joined during the round.
  EXPECT_EQ(calls, (std::vector<std::string>{"A", "B", "D"}));
  EXPECT_EQ(n.GetListOfSubscribers(), "B,D,Late");
  calls.clear();
  // Run again, B's handler would use c, which is null by now. The ticket itself stays subscribed
  // and is passed over for want of a handler.
  b->AfterChangeEvent = nullptr;
  n.SendAfterChangeMessage();
  EXPECT_EQ(calls, (std::vector<std::string>{"D", "Late"}));
  b->DeleteAndTidy();
  d->DeleteAndTidy();
  late->DeleteAndTidy();
}

TEST(Notify, TicketOutlivingItsNotifier) {
  TORUNotifyTicket* t = nullptr;
  {
    TORUNotify n;
    t = n.GetNotificationTicket("x");
  }
  // The notifier clears the back pointer when it goes but leaves the ticket to its holder, who
  // must still end it.
  EXPECT_EQ(t->ParentNotifyComponent, nullptr);
  EXPECT_NO_THROW(t->DeleteAndTidy());
}

TEST(Notify, SubscriptionEndsWhenDestroyedEvenWhileSending) {
  TORUNotify n("Test");
  std::vector<std::string> calls;
  // Held by pointer so that First's handler can destroy it during the message, before Later has
  // its turn.
  auto later = std::make_unique<TORUSubscription>();
  TORUSubscription first = n.Subscribe("First", [&](TORUNotify*) {
    calls.push_back("First");
    later.reset();  // its owner goes away while the message is being sent
  });
  *later = n.Subscribe("Later", [&](TORUNotify*) { calls.push_back("Later"); });
  EXPECT_EQ(n.GetListOfSubscribers(), "First,Later");
  n.SendBeforeChangeMessage();
  EXPECT_EQ(calls, (std::vector<std::string>{"First"}));
  EXPECT_EQ(n.GetListOfSubscribers(), "First");

  TORUSubscription moved = std::move(first);
  EXPECT_FALSE(first.Active());
  // The empty second argument leaves out the before-change handler, so only the after-change
  // message calls this one. A moved-from subscription can be assigned again.
  first = n.Subscribe("After", {}, [&](TORUNotify*) { calls.push_back("After"); });
  // Both subscriptions are live at this point. The assignment must end the one held by the target,
  // or "First" would stay in the list with no owner.
  moved = std::move(first);  // ends "First", takes "After" over
  EXPECT_EQ(n.GetListOfSubscribers(), "After");
  n.SendAfterChangeMessage();
  EXPECT_EQ(calls.back(), "After");
  moved.Reset();
  EXPECT_EQ(n.GetListOfSubscribers(), "");
}

TEST(Notify, SubscriptionOutlivingItsNotifier) {
  TORUSubscription s;
  {
    TORUNotify n;
    s = n.Subscribe("x", [](TORUNotify*) {});
  }
  // Active tells that a ticket is held, not that the notifier still exists.
  EXPECT_TRUE(s.Active());
  EXPECT_NO_THROW(s.Reset());
}

}  // namespace
