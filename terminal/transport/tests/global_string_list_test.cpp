/*
 * Tests CGlobalStringList. Texts are appended into fixed-size slots, and capacity grows by a step
 * that defaults to 10. GetAt returns null past the count. A moved-from list and a freed list are
 * both empty.
 */
#include "transport/global_string_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using transport::CGlobalStringList;

TEST(GlobalStringList, GrowsByItsStepAndKeepsTheTexts) {
  CGlobalStringList list;
  EXPECT_EQ(list.GetCount(), 0u);
  EXPECT_EQ(list.GetAt(0), nullptr);
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(list.Append("text " + std::to_string(i)));
  // Ten appends fill the first step exactly; the eleventh adds another ten slots.
  EXPECT_EQ(list.GetCapacity(), 10u);

  ASSERT_TRUE(list.Append("eleventh"));
  EXPECT_EQ(list.GetCapacity(), 20u);
  ASSERT_EQ(list.GetCount(), 11u);
  for (int i = 0; i < 10; ++i) EXPECT_STREQ(list.GetAt(i), ("text " + std::to_string(i)).c_str());
  EXPECT_STREQ(list.GetAt(10), "eleventh");
  EXPECT_EQ(list.GetAt(11), nullptr);
}

TEST(GlobalStringList, TakesTextsBelowTheSlotSizeOnly) {
  CGlobalStringList list;
  // 1023 characters fit, and one more is refused without changing the count.
  const std::string longest(1023, 'x');
  ASSERT_TRUE(list.Append(longest));
  EXPECT_EQ(list.GetAt(0), longest);

  EXPECT_FALSE(list.Append(std::string(1024, 'y')));
  EXPECT_EQ(list.GetCount(), 1u);
  EXPECT_EQ(list.GetAt(1), nullptr);
}

TEST(GlobalStringList, NumbersMovesAndFree) {
  CGlobalStringList list;
  ASSERT_TRUE(list.AppendNumber(-42));
  // A value beyond 32 bits must come back in full.
  ASSERT_TRUE(list.AppendNumber(140737488355328LL));
  EXPECT_STREQ(list.GetAt(0), "-42");
  EXPECT_STREQ(list.GetAt(1), "140737488355328");

  CGlobalStringList taken(std::move(list));
  EXPECT_EQ(list.GetCount(), 0u);  // NOLINT(bugprone-use-after-move): a moved list is empty
  EXPECT_EQ(taken.GetCount(), 2u);

  taken.Free();
  EXPECT_EQ(taken.GetCount(), 0u);
  EXPECT_EQ(taken.GetAt(0), nullptr);
  EXPECT_TRUE(taken.Append("again"));
  // After Free, the next append allocates one default step again.
  EXPECT_EQ(taken.GetCapacity(), CGlobalStringList::kDefaultGrowthStep);
}

// With a step of 0, each append still makes room, so two appends give capacity 2.
TEST(GlobalStringList, AZeroGrowthStepStillGrows) {
  CGlobalStringList list(0);
  ASSERT_TRUE(list.Append("a"));
  ASSERT_TRUE(list.Append("b"));
  EXPECT_EQ(list.GetCapacity(), 2u);
  EXPECT_STREQ(list.GetAt(1), "b");
}
