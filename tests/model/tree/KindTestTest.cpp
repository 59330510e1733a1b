#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "model/tree/ORUKindTest.h"

namespace {

struct Base {
  virtual ~Base() = default;
};
struct Middle : Base {};
struct Other {
  virtual ~Other() = default;
  int Pad = 0;
};
// Odd kinds derive from Middle, even ones not; every third also from Other.
template <int N>
struct Kind : std::conditional_t<N % 2 == 1, Middle, Base> {};
template <int N>
struct KindWithOther : Kind<N>, Other {};

template <int... N>
void AddKinds(std::vector<std::unique_ptr<Base>>& ioObjects, std::integer_sequence<int, N...>) {
  (ioObjects.push_back(N % 3 == 0 ? std::unique_ptr<Base>(new KindWithOther<N>)
                                  : std::unique_ptr<Base>(new Kind<N>)),
   ...);
}

// More kinds than the table has slots, asked in turn and again out of
// order: every answer is dynamic_cast's.
TEST(KindTest, AnswersAreDynamicCastsWhateverTheNumberOfKinds) {
  std::vector<std::unique_ptr<Base>> objects;
  AddKinds(objects, std::make_integer_sequence<int, 40>{});
  std::vector<size_t> order;
  for (int round = 0; round < 3; ++round)
    for (size_t i = 0; i < objects.size(); ++i) order.push_back(round == 1 ? objects.size() - 1 - i : i);
  for (size_t i = 0; i < 12; ++i) order.push_back((i * 7) % 12);  // fewer kinds than slots, again
  for (size_t k : order) {
    const Base* object = objects[k].get();
    EXPECT_EQ(ORUKindIs<Middle>(object), dynamic_cast<const Middle*>(object) != nullptr) << "kind " << k;
    EXPECT_EQ(ORUKindCast<const Middle>(object), dynamic_cast<const Middle*>(object)) << "kind " << k;
    EXPECT_EQ(ORUKindCrossCast<Other>(object), dynamic_cast<const Other*>(object)) << "kind " << k;
  }
  EXPECT_FALSE(ORUKindIs<Middle>(static_cast<const Base*>(nullptr)));
  EXPECT_EQ(ORUKindCrossCast<Other>(static_cast<const Base*>(nullptr)), nullptr);
}

}  // namespace
