/*
 * Checks that the edition starts as First and follows SetEdition.
 */
#include <gtest/gtest.h>

#include "engine/foundation/edition.h"

TEST(Edition, FirstUntilMainChoosesAndSettable) {
  EXPECT_EQ(GetEdition(), Edition::First);
  SetEdition(Edition::Later);
  EXPECT_TRUE(IsLaterEdition());
  // Set back because the choice outlives the test.
  SetEdition(Edition::First);
  EXPECT_FALSE(IsLaterEdition());
}
