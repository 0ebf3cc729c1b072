/*
 * Pins down the text form of Uuid in both directions: parsing takes the hyphenated form in either
 * case, writing gives upper case, and random values survive the round trip. The sequential
 * generator is checked as well, since a test can only name an expected id in advance if the
 * sequence is fixed.
 */
#include <gtest/gtest.h>

#include "ZavoRovu/foundation/Uuid.h"

#include <set>

using zavorovu::Uuid;

TEST(Uuid, ParsesEitherCaseAndWritesUpperCase) {
    const auto lower = Uuid::parse("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
    const auto upper = Uuid::parse("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
    ASSERT_TRUE(lower && upper);
    EXPECT_EQ(*lower, *upper);
    EXPECT_EQ(lower->text(), "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
}

TEST(Uuid, RefusesEverythingButTheCanonicalForm) {
    for (const char* text : {
             "",
             "0A1B2C3D4E5F4A6B8C7D9E0F1A2B3C4D",        // no hyphens
             "{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}",  // braces
             "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4",     // one short
             "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4DE",   // one long
             "0A1B2C3D-4E5F-4A6B-8C7D_9E0F1A2B3C4D",    // wrong separator
             "0A1B2C3-D4E5F-4A6B-8C7D-9E0F1A2B3C4D",    // hyphen misplaced
             "0G1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D",    // not hexadecimal
             " 0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4",    // leading space
         }) {
        EXPECT_FALSE(Uuid::parse(text)) << text;
    }
}

TEST(Uuid, RandomValuesAreVersionFourAndRoundTrip) {
    std::set<Uuid> seen;
    for (int i = 0; i < 100; ++i) {
        const Uuid uuid = Uuid::random();
        const std::string text = uuid.text();
        // Index 14 is the first digit of the third group, after eight digits, a hyphen, four
        // digits and another hyphen; that digit holds the version.
        EXPECT_EQ(text[14], '4');
        EXPECT_EQ(Uuid::parse(text), uuid);
        seen.insert(uuid);
    }
    // A set drops duplicates, so a size of 100 means that no two draws were equal.
    EXPECT_EQ(seen.size(), 100u);
}

TEST(Uuid, SequentialGeneratorIsPredictable) {
    zavorovu::SequentialUuidGenerator generator;
    EXPECT_EQ(generator.next().text(), "00000000-0000-4000-8000-000000000001");
    EXPECT_EQ(generator.next().text(), "00000000-0000-4000-8000-000000000002");
    // The start value is itself the first id handed out, and it appears in hexadecimal.
    zavorovu::SequentialUuidGenerator from(0x1234);
    EXPECT_EQ(from.next().text(), "00000000-0000-4000-8000-000000001234");
}
