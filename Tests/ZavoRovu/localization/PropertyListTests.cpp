/*
 * Feeds the property list readers documents that libplist could not survive, and expects a plain
 * refusal while the process carries on.
 */
#include "ZavoRovu/localization/PropertyList.h"

#include "ZavoRovu/localization/PropertyListDocuments.h"

#include <gtest/gtest.h>

#include <string>

namespace zavorovu {
namespace {

using test::binaryWithNulInKey;
using test::nestedBinary;
using test::nestedXml;
using test::xmlWithNulInText;

TEST(PropertyListTests, DeeplyNestedDocumentsAreRefusedWithoutExhaustingTheStack) {
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "xml");
        const auto nested = [binary](int depth) { return binary ? nestedBinary(depth) : nestedXml(depth); };
        // Twenty levels must still be readable, which shows that depth is what gets refused and
        // not arrays as such. The array itself is kept as an entry without text.
        const auto shallow = readPropertyListDictionary(nested(20));
        ASSERT_TRUE(shallow);
        // The binary document holds only the key a, while the XML one adds b after the arrays.
        ASSERT_EQ(shallow->size(), binary ? 1u : 2u);
        EXPECT_EQ(shallow->front().key, "a");
        EXPECT_FALSE(shallow->front().text);
        EXPECT_FALSE(readPropertyListDictionary(nested(1'000'000)));
    }
}

TEST(PropertyListTests, AKeyOrTextHoldingANulCharacterIsRefusedWithoutStoppingTheProcess) {
    EXPECT_FALSE(readPropertyListDictionary(binaryWithNulInKey()));
    EXPECT_FALSE(parsePropertyList(binaryWithNulInKey()));
    EXPECT_FALSE(parsePropertyList(xmlWithNulInText()));
}

}  // namespace
}  // namespace zavorovu
