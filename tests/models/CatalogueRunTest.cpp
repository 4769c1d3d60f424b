// Every model of the catalogue, as the main window loads it, runs two simulated seconds with
// its default constants and commands without leaving the finite range or raising a message.

#include "ModelRig.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace model_rig;

class CatalogueRun : public ::testing::TestWithParam<int> {};

TEST_P(CatalogueRun, TwoSecondsWithDefaultsStayFinite) {
    RecordingSink sink;
    std::unique_ptr<ZvModel> model(LoadModel(GetParam()));
    ASSERT_NE(model, nullptr);
    ExpectFiniteRun(*model, 2.0);
    EXPECT_TRUE(sink.Boxes.empty()) << sink.Last();
}

INSTANTIATE_TEST_SUITE_P(Models, CatalogueRun, ::testing::Range(0, ModelCount), CatalogueTestName);

} // namespace
