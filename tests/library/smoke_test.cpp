/*
 * Pins the index returned for a null string at 13.
 */
#include "library/song_format.h"

#include <gtest/gtest.h>

TEST(SongFormat, Placeholder) { EXPECT_EQ(IndexOfMimePrefix(QString()), 13); }
