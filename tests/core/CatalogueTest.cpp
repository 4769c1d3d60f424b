/*
 * Checks that the model titles keep their order, that a title leads back to its index only on an
 * exact match, and that an index outside the list gives null and a fatal message.
 */
#include "core/ZvModel.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

TEST(Catalogue, TitlesInOrder) {
    std::vector<std::string> titles;
    FillModelList(titles);
    ASSERT_EQ(titles.size(), static_cast<std::size_t>(ModelCount));
    EXPECT_EQ(titles.front(), "2-1 PI+ Controller");
    EXPECT_EQ(titles[2], "4-1 Digital PI Controller");
    EXPECT_EQ(titles.back(), "Seminar--Analog PI Controller");
    // Going from title back to index also proves the titles unique: two equal ones could not both
    // return their own index.
    for (int i = 0; i < ModelCount; ++i)
        EXPECT_EQ(FindModel(titles[i]), i);
    EXPECT_EQ(ModelTitle(1), "3-1 PI Controller");
}

TEST(Catalogue, FindIsExactAndCaseSensitive) {
    EXPECT_EQ(FindModel("3-1 PI Controller"), 1);
    EXPECT_EQ(FindModel("3-1 pi controller"), -1);
    EXPECT_EQ(FindModel(""), -1);
    EXPECT_EQ(FindModel("3-1 PI Controller "), -1);
}

TEST(Catalogue, LoadModelOutsideTheCatalogueIsFatal) {
    RecordingSink sink;
    EXPECT_EQ(LoadModel(15), nullptr);
    EXPECT_EQ(LoadModel(-1), nullptr);
    EXPECT_EQ(sink.Texts(), (std::vector<std::string>{"Fault in LoadModel", "Fault in LoadModel"}));
    EXPECT_EQ(sink.Boxes[0].Title, "Fatal Error");
}
