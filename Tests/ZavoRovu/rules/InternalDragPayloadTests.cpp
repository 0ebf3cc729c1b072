#include <gtest/gtest.h>

#include "ZavoRovu/rules/InternalDragPayload.h"

#include <string>

using namespace zavorovu;

namespace {
const std::string kId = "0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3";
const Uuid kUuid = *Uuid::parse(kId);
}  // namespace

TEST(InternalDragPayloadTest, ReadsItemAndDockTextsOfThisProcess) {
    struct Case {
        std::string text;
        std::optional<InternalDragPayload> expected;
    };
    const Case cases[] = {
        {"veskadock:" + kId, InternalDragPayload::item(kUuid)},
        {"veskadock-dock:" + kId, InternalDragPayload::dock(kUuid)},
        {"veskadock:0a1b2c3d-4e5f-4a6b-8c7d-8e9fa0b1c2d3", InternalDragPayload::item(kUuid)},
        {"VESKADOCK:" + kId, std::nullopt},
        {"veskadock:", std::nullopt},
        {"veskadock:" + kId + " ", std::nullopt},
        {"veskadock:" + kId.substr(0, 35), std::nullopt},
        {"veskadock:0A1B2C3D4E5F4A6B8C7D8E9FA0B1C2D3", std::nullopt},
        // Not an item either: the rest after "veskadock:" is "-dock:...".
        {"veskadock-dock:not-a-uuid", std::nullopt},
        {"/Users/someone/file.txt", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InternalDragPayload::parse(c.text, DragOrigin::thisProcess), c.expected) << c.text;
    }
}

TEST(InternalDragPayloadTest, RefusesTextsFromOtherProcesses) {
    // Another application can put the same text on a drag; it must not reorder or
    // remove anything.
    EXPECT_EQ(InternalDragPayload::parse("veskadock:" + kId, DragOrigin::elsewhere), std::nullopt);
    EXPECT_EQ(InternalDragPayload::parse("veskadock-dock:" + kId, DragOrigin::elsewhere), std::nullopt);
}

TEST(InternalDragPayloadTest, TextRoundTrips) {
    EXPECT_EQ(InternalDragPayload::item(kUuid).text(), "veskadock:" + kId);
    EXPECT_EQ(InternalDragPayload::dock(kUuid).text(), "veskadock-dock:" + kId);
    const auto dock = InternalDragPayload::dock(kUuid);
    EXPECT_EQ(InternalDragPayload::parse(dock.text(), DragOrigin::thisProcess), dock);
    EXPECT_NE(InternalDragPayload::item(kUuid), dock);
}
