/*
 * Checks TAkce as a queue keyed by caption and its lookup by object identity. Add refuses a
 * caption already queued, comparing it case-sensitively, and accepts it again after Delete.
 * IndexOf finds a message by its address.
 */
#include "sync/Akce.h"

#include <gtest/gtest.h>

using protocol::TIMessage;
using synchro::TAkce;

TEST(AkceTest, CaptionsAreKeys) {
    TAkce queue;
    EXPECT_TRUE(queue.Add(std::make_unique<TIMessage>(10, QStringLiteral("Akt. sortimentu"))));
    EXPECT_TRUE(queue.Add(std::make_unique<TIMessage>(16, QStringLiteral("Akt. rabatů"))));
    // Same caption: dropped, even with another identifier; case matters.
    EXPECT_FALSE(queue.Add(std::make_unique<TIMessage>(7, QStringLiteral("Akt. sortimentu"))));
    // Differs from the first caption only in case, so it is accepted.
    EXPECT_TRUE(queue.Add(std::make_unique<TIMessage>(10, QStringLiteral("akt. sortimentu"))));
    EXPECT_EQ(queue.Count(), 3);
    EXPECT_EQ(queue.Item(0).Message().ID(), 10);

    // Deleting shifts the later entries down one place.
    queue.Delete(0);
    EXPECT_EQ(queue.Texts(),
              (QStringList{QStringLiteral("Akt. rabatů"), QStringLiteral("akt. sortimentu")}));
    // Once deleted, the caption can be queued again.
    EXPECT_TRUE(queue.Add(std::make_unique<TIMessage>(10, QStringLiteral("Akt. sortimentu"))));
    // An index outside 0 to Count()-1 throws.
    EXPECT_THROW(queue.Delete(5), std::out_of_range);
    EXPECT_THROW(queue.Item(-1), std::out_of_range);
}

TEST(AkceTest, FindsAQueuedMessageByIdentity) {
    TAkce queue;
    queue.Add(std::make_unique<TIMessage>(10, QStringLiteral("Akt. sortimentu")));
    queue.Add(std::make_unique<TIMessage>(16, QStringLiteral("Akt. rabatů")));
    // The pointer stays valid while other entries are deleted.
    TIMessage* second = &queue.Item(1);
    EXPECT_EQ(queue.IndexOf(second), 1);
    queue.Delete(0);
    EXPECT_EQ(queue.IndexOf(second), 0);
    const TIMessage elsewhere(16, QStringLiteral("Akt. rabatů"));
    // Same identifier and caption, but another object: not found.
    EXPECT_EQ(queue.IndexOf(&elsewhere), -1);
    queue.Delete(0);
    EXPECT_EQ(queue.IndexOf(second), -1);
}
