#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "NuvScopedSeam.h"

using nuv::testing::ScopedSeam;

namespace
{
// Seams of the three kinds the program has: an object pointer whose getter
// tells the outer scope's, a number with its own "forget" value, and a
// function whose empty value is the real call.
int g_realObject = 0;
int* g_object = nullptr;
int& Object() { return g_object ? *g_object : g_realObject; }
void SetObject(int* object) { g_object = object; }

int g_number = -1;
void SetNumber(int number) { g_number = number; }

std::function<int()> g_call;
void SetCall(std::function<int()> call) { g_call = std::move(call); }

std::wstring g_text;
void SetText(const std::wstring& text) { g_text = text; }

int g_fakeObject = 0;

TEST(ScopedSeam, PutsBackWhatServedBeforeAtEveryDepth)
{
    int outer = 1;
    int inner = 2;
    {
        ScopedSeam outerScope(&SetObject, &outer, &Object());
        EXPECT_EQ(&Object(), &outer);
        {
            ScopedSeam innerScope(&SetObject, &inner, &Object());
            EXPECT_EQ(&Object(), &inner);
        }
        EXPECT_EQ(&Object(), &outer);
    }
    EXPECT_EQ(&Object(), &g_realObject);
}

TEST(ScopedSeam, NumbersFunctionsAndTextsComeBackToTheirRestValues)
{
    {
        ScopedSeam number(&SetNumber, 2, -1);
        ScopedSeam call(&SetCall, [] { return 7; });
        ScopedSeam text(&SetText, std::wstring(L"scratch"), std::wstring());
        EXPECT_EQ(g_number, 2);
        ASSERT_TRUE(g_call);
        EXPECT_EQ(g_call(), 7);
        EXPECT_EQ(g_text, L"scratch");
    }
    EXPECT_EQ(g_number, -1);
    EXPECT_FALSE(g_call);
    EXPECT_TRUE(g_text.empty());
}

// The reason for the helper: a set-then-reset pair in a test body is skipped
// by an ASSERT that returns between the two.
TEST(ScopedSeam, AFailedAssertionInTheScopeStillPutsTheSeamBack)
{
    EXPECT_FATAL_FAILURE(
        {
            ScopedSeam seam(&SetObject, &g_fakeObject, &Object());
            ASSERT_EQ(&Object(), &g_realObject) << "the stand-in serves";
            SetObject(nullptr); // the pair the helper stands for: skipped by the ASSERT
        },
        "the stand-in serves");
    EXPECT_EQ(&Object(), &g_realObject);
}
} // namespace
