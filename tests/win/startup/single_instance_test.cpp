// One setup of a product at a time: the mutex name and the claim.
#include <gtest/gtest.h>

#include "startup/single_instance.h"

namespace qvx {
namespace {

TEST(SingleInstance, NamesAreSafeAndPerProduct) {
  const Text name = setup_mutex_name("示例软件 \\ 2.0");
  ASSERT_EQ(name.size(), Text("Global\\qvxsetup-").size() + 32);
  EXPECT_EQ(name.rfind("Global\\qvxsetup-", 0), 0u);
  for (char c : name.substr(16)) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << name;
  EXPECT_NE(setup_mutex_name("示例软件"), setup_mutex_name("示例软件2"));
  EXPECT_EQ(setup_mutex_name("示例软件"), setup_mutex_name("示例软件"));
}

TEST(SingleInstance, TheClaimHoldsUntilTheProcessEnds) {
  EXPECT_TRUE(claim_setup_instance("单实例测试"));
  EXPECT_FALSE(claim_setup_instance("单实例测试"));   // the same product again
  EXPECT_TRUE(claim_setup_instance("单实例测试-其他"));  // another product
}

}  // namespace
}  // namespace qvx
