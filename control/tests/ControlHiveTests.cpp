/*
 * A hive joins controllers, which own named values, with listeners, which show them. An asked
 * batch passes the holders of its names, then goes value by value to the controllers, and then
 * once to the listeners, corrected to what the controllers hold. A keep skips the holders but is
 * corrected and can be refused in the same way; a report skips the holders and travels as sent.
 * Apart from the first test, the tests build hives of their own, so controllers and holds do not
 * pass from one to the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "ControlTestDoubles.h"
#include "NuvUTSControlHive.h"

namespace
{
// Keeps order and duplicates and drops the values, for checks where the sequence of names is the
// result.
std::vector<std::string> Names(const NuvUTSControlSettings& batch)
{
    std::vector<std::string> names;
    for (const auto& value : batch)
        names.push_back(value.m_name);
    return names;
}
} // namespace

TEST(ControlHive, IsNamedAndSingle)
{
    std::wstring name;
    NuvUTSControlHive::Instance().GetName(name);
    EXPECT_EQ(name, L"Nuv Aurel Panel Control Hive");
    EXPECT_EQ(&NuvUTSControlHive::Instance(), &NuvUTSControlHive::Instance());
}

TEST(ControlHive, EmptyNameReachesNoController)
{
    std::vector<std::string> log;
    FakeController controller(&log, "c");
    NuvUTSControlHive hive;
    hive.AddController(&controller);
    EXPECT_TRUE(hive.SetControl(NuvUTSControlValue("", 1)));
    EXPECT_TRUE(log.empty());
}

TEST(ControlHive, BatchGoesValueByValueToControllersThenToListeners)
{
    std::vector<std::string> log;
    FakeController first(&log, "1"), second(&log, "2");
    first.m_setResult = false; // ignored by the hive
    NuvUTSControlHive hive;
    hive.AddController(&first);
    hive.AddController(&second);
    RecordingHandler listener(&log, "listener");
    hive.RegisterHandler(&listener);

    NuvUTSControlSettings batch;
    batch.emplace_back("A-X", 1);
    batch.emplace_back("A-Y", 2);
    const int sender = 0;
    // The first controller owns no names, so its false is not a refusal and the result stays true.
    // A false from the controller that names the value does count, as later tests show.
    EXPECT_TRUE(hive.SetControlValues(batch, &sender));
    // Values are the outer loop and controllers the inner one: both controllers see A-X before
    // either sees A-Y. The listener comes once, after all four sets, so it is not told of a
    // half-written batch.
    EXPECT_EQ(log, (std::vector<std::string>{"1:A-X", "2:A-X", "1:A-Y", "2:A-Y", "listener"}));
    ASSERT_EQ(listener.m_sources.size(), 1u);
    EXPECT_EQ(listener.m_sources[0], &sender);
}

TEST(ControlHive, AddControllerBroadcastsItsValuesToEarlierControllersAndListeners)
{
    std::vector<std::string> log;
    FakeController first(&log, "1"), second(&log, "2");
    second.Own("B-One", 11);
    second.Own("B-Two", 22);
    NuvUTSControlHive hive;
    RecordingHandler listener;
    hive.RegisterHandler(&listener);
    hive.AddController(&first);
    // The batch made from a controller without names is empty but is still sent, which puts the
    // second controller's batch at index 1 below.
    ASSERT_EQ(listener.m_batches.size(), 1u);
    EXPECT_TRUE(listener.m_batches[0].empty()) << "a controller without names still broadcasts";

    hive.AddController(&second);
    // The new controller is not yet registered while its values travel.
    EXPECT_EQ(log, (std::vector<std::string>{"1:B-One", "1:B-Two"}));
    ASSERT_EQ(listener.m_batches.size(), 2u);
    EXPECT_EQ(Names(listener.m_batches[1]), (std::vector<std::string>{"B-One", "B-Two"}));
    EXPECT_EQ(listener.m_batches[1][1].m_intValue, 22);
    // No handler asked for these values, so the hive gives itself as the source.
    EXPECT_EQ(listener.m_sources[1], static_cast<const void*>(&hive));

    NuvUTSControlValue value("B-Two", 0);
    EXPECT_TRUE(hive.GetControl(value));
    EXPECT_EQ(value.m_intValue, 22);
}

TEST(ControlHive, GetControlStopsAtTheFirstOwner)
{
    FakeController first(nullptr, "1"), second(nullptr, "2");
    first.Own("S-Level", 1);
    second.Own("S-Level", 2);
    second.Own("S-Other", 3);
    NuvUTSControlHive hive;
    hive.AddController(&first);
    hive.AddController(&second);

    NuvUTSControlSettings batch;
    batch.emplace_back("S-Level", -1);
    batch.emplace_back("S-Other", -1);
    batch.emplace_back("S-Nobody", -1);
    // Three lookups in one call: a name with two owners, a name owned by the second controller,
    // and one without an owner. The last keeps what the caller put in, here -1.
    hive.RefreshControlValues(batch);
    // The second controller's broadcast at registration set first's S-Level to 2.
    EXPECT_EQ(batch[0].m_intValue, 2);
    EXPECT_EQ(batch[1].m_intValue, 3);
    EXPECT_EQ(batch[2].m_intValue, -1);

    NuvUTSControlValue missing("S-Nobody", 7);
    EXPECT_FALSE(hive.GetControl(missing));
    EXPECT_EQ(missing.m_intValue, 7);
}

TEST(ControlHive, GetControlNamesAppendsEveryControllersNames)
{
    FakeController first(nullptr, "1"), second(nullptr, "2");
    first.Own("S-Level", 1);
    second.Own("S-Level", 2);
    NuvUTSControlHive hive;
    NuvStringList names{"earlier"};
    // The result tells whether the list has names at the end, not whether this call added them: a
    // hive without controllers gives true for a list that already has one name and false for an
    // empty list.
    EXPECT_TRUE(hive.GetControlNames(names)) << "names already in the list count";
    NuvStringList none;
    EXPECT_FALSE(hive.GetControlNames(none));

    hive.AddController(&first);
    hive.AddController(&second);
    EXPECT_TRUE(hive.GetControlNames(names));
    // Names come in registration order, and one owned by two controllers is listed twice.
    EXPECT_EQ(names, (NuvStringList{"earlier", "S-Level", "S-Level"}));
}

TEST(ControlHive, RemoveControllerEmptiesEverySlot)
{
    std::vector<std::string> log;
    FakeController controller(&log, "c"), later(&log, "later");
    controller.Own("R-Value", 5);
    NuvUTSControlHive hive;
    hive.AddController(&controller);
    hive.AddController(&controller); // two slots
    // The second add broadcasts the controller's own value to its first slot; that entry would be
    // counted with the set below.
    log.clear();
    hive.SetControl(NuvUTSControlValue("R-Value", 1));
    // Slots are not merged: one set reaches the same controller twice.
    EXPECT_EQ(log.size(), 2u);

    // One removal has to clear both slots. A slot left behind would keep a pointer to a controller
    // that may be destroyed after this call.
    hive.RemoveController(&controller);
    hive.RemoveController(nullptr);
    log.clear();
    hive.SetControl(NuvUTSControlValue("R-Value", 1));
    EXPECT_TRUE(log.empty());
    NuvUTSControlValue value("R-Value", 0);
    EXPECT_FALSE(hive.GetControl(value));

    // A controller added after the removal still gets values, so emptied slots must not end the
    // walk over the rest.
    hive.AddController(&later);
    hive.SetControl(NuvUTSControlValue("R-Value", 1));
    EXPECT_EQ(log, (std::vector<std::string>{"later:R-Value"}));
}

TEST(ControlHive, ListenerSendingBackIsNotFannedOutAgain)
{
    std::vector<std::string> log;
    FakeController controller(&log, "c");
    NuvUTSControlHive hive;
    hive.AddController(&controller);
    RecordingHandler echoing, other;
    hive.RegisterHandler(&echoing);
    hive.RegisterHandler(&other);
    bool innerResult = false;
    const NuvUTSControlSettings reply(1, NuvUTSControlValue("E-Reply", 1));
    // Sent while the hive is still handing out E-First, so the reply is dropped before it reaches
    // a controller or the other listener, and the call still reports true.
    echoing.m_reaction = [&](const NuvUTSControlSettings&) { innerResult = hive.SetControlValues(reply, &echoing); };

    hive.SetControlValues(NuvUTSControlSettings(1, NuvUTSControlValue("E-First", 1)), nullptr);
    EXPECT_TRUE(innerResult);
    EXPECT_EQ(log, (std::vector<std::string>{"c:E-First"}));
    ASSERT_EQ(other.m_batches.size(), 1u);
    EXPECT_EQ(other.m_batches[0][0].m_name, "E-First");
}

TEST(ControlHive, WithoutControllersBatchesStillReachListeners)
{
    NuvUTSControlHive hive;
    RecordingHandler listener;
    hive.RegisterHandler(&listener);
    // With no controllers there is nobody to refuse, so the values go on as asked.
    EXPECT_TRUE(hive.SetControlValues(NuvUTSControlSettings(1, NuvUTSControlValue("N-Value", 1)), nullptr));
    EXPECT_EQ(listener.m_batches.size(), 1u);
    NuvUTSControlValue value("N-Value", 0);
    EXPECT_FALSE(hive.GetControl(value));
}

TEST(ControlHive, AHeldControlTravelsAsItsHoldersLeaveItUntilTheyReleaseIt)
{
    FakeController controller(nullptr, "c");
    NuvUTSControlHive hive;
    hive.AddController(&controller);
    RecordingHandler listener;
    hive.RegisterHandler(&listener);
    // Only the addresses matter: four zeros are three possible owners and one sender.
    const int owner = 0, second = 0, other = 0, sender = 0;
    std::vector<std::pair<int, const void*>> taken;
    // The first holder keeps the control at 0; the second sees what the
    // first left.
    hive.HoldControl(&owner, "H-Held",
                     [&](NuvUTSControlValue& value, const void* source)
                     {
                         // Notes the value before changing it, so taken shows what was asked and
                         // by whom.
                         taken.emplace_back(value.m_intValue, source);
                         value.m_intValue = 0;
                     });
    std::vector<int> secondSaw;
    // Runs after the first holder and changes nothing, so it records what the first one passed on.
    hive.HoldControl(&second, "H-Held", [&](NuvUTSControlValue& value, const void*) { secondSaw.push_back(value.m_intValue); });
    // What the controller and the last batch's listener saw of the control.
    const auto seen = [&] {
        // Gives controller/listener: 0/0 means that both got 0, and a dash that the name was
        // missing from the listener's batch.
        const NuvUTSControlValue* last = listener.m_batches.back().Find("H-Held");
        return std::to_string(controller.m_values["H-Held"]) + "/" + (last ? std::to_string(last->m_intValue) : "-");
    };

    NuvUTSControlSettings both;
    both.emplace_back("H-Held", 1);
    both.emplace_back("H-Other", 2);
    // H-Held goes in as 1. The first holder notes 1 and makes it 0, the second notes 0, and 0
    // reaches the controller and the listener. H-Other has no holder and keeps its 2 and its place
    // in the batch.
    hive.SetControlValues(both, &sender);
    EXPECT_EQ(seen(), "0/0");
    EXPECT_EQ(controller.m_values["H-Other"], 2);
    EXPECT_EQ(Names(listener.m_batches.back()), (std::vector<std::string>{"H-Held", "H-Other"}));
    EXPECT_EQ(taken, (std::vector<std::pair<int, const void*>>{{1, &sender}}));
    EXPECT_EQ(secondSaw, (std::vector<int>{0}));

    // A report passes every holder as it is.
    const NuvUTSControlSettings asked(1, NuvUTSControlValue("H-Held", 5));
    hive.ReportControlValues(asked, &sender);
    EXPECT_EQ(seen(), "5/5");
    EXPECT_EQ(taken.size(), 1u);

    hive.ReleaseControl(&other);
    hive.SetControlValues(asked, &sender);
    EXPECT_EQ(seen(), "0/0") << "another owner cannot end the hold";
    hive.ReleaseControl(&owner);
    hive.SetControlValues(asked, &sender);
    EXPECT_EQ(seen(), "5/5");
    // The first holder was called for the first batch and for the one after the other owner's
    // release: two. The second was also called after the real release, and saw the 5 unchanged.
    EXPECT_EQ(taken.size(), 2u);
    EXPECT_EQ(secondSaw, (std::vector<int>{0, 0, 5}));
    // A holder's second hold replaces its first.
    hive.HoldControl(&second, "H-Held", [](NuvUTSControlValue& value, const void*) { value.m_intValue = 7; });
    // The replaced callback was the one filling secondSaw; three entries afterwards show that it
    // no longer runs beside the new one.
    hive.SetControlValues(asked, &sender);
    EXPECT_EQ(seen(), "7/7");
    EXPECT_EQ(secondSaw.size(), 3u);
    hive.ReleaseControl(&second);
}

TEST(ControlHive, AnOwnerHoldsEachOfTwoNamesUntilItReleasesBoth)
{
    FakeController controller(nullptr, "c");
    NuvUTSControlHive hive;
    hive.AddController(&controller);
    const int owner = 0, sender = 0;
    const auto zero = [](NuvUTSControlValue& value, const void*) { value.m_intValue = 0; };
    // One value by two names: holding the second must not end the first.
    hive.HoldControl(&owner, "H-First", zero);
    hive.HoldControl(&owner, "H-Second", zero);
    NuvUTSControlSettings both;
    both.emplace_back("H-First", 1);
    both.emplace_back("H-Second", 1);
    hive.SetControlValues(both, &sender);
    EXPECT_EQ(controller.m_values["H-First"], 0);
    EXPECT_EQ(controller.m_values["H-Second"], 0);
    // One release ends the owner's holds on both names, so the 1s pass through again.
    hive.ReleaseControl(&owner);
    hive.SetControlValues(both, &sender);
    EXPECT_EQ(controller.m_values["H-First"], 1);
    EXPECT_EQ(controller.m_values["H-Second"], 1);
}

TEST(ControlHive, AControllersValuesJoiningTheHiveAreNoAsk)
{
    NuvUTSControlHive hive;
    FakeController first(nullptr, "first");
    hive.AddController(&first);
    int asks = 0;
    const int owner = 0;
    // Counts its calls and changes nothing, so a call made during the join would show in asks and
    // nowhere else.
    hive.HoldControl(&owner, "c-Held", [&](NuvUTSControlValue&, const void*) { ++asks; });
    FakeController joining(nullptr, "joining");
    joining.Own("c-Held", 1);
    hive.AddController(&joining);
    EXPECT_EQ(asks, 0);
    EXPECT_EQ(first.m_values["c-Held"], 1) << "the joining controller's values still reach the others";
    hive.ReleaseControl(&owner);
}

TEST(ControlHive, AValueItsControllerRefusesIsShownAsTheControllerHoldsIt)
{
    struct Case
    {
        const char* what;
        // Whether the owner still answers a read of the value it refuses.
        bool readable;
        std::vector<std::string> shown;
        // Compared only in the readable row; in the other row the name is not in the batch.
        int heldValue;
    };
    const Case cases[] = {
        {"read back", true, {"A-Power", "A-Other"}, 1},
        {"unreadable: left out", false, {"A-Other"}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FakeController owner(nullptr, "owner"), other(nullptr, "other");
        // Starts at 1 and is asked to become 0, so a 1 in the listener's batch can only have been
        // read from the owner.
        owner.Own("A-Power", 1);
        owner.Own("A-Other", 5);
        owner.Refuse("A-Power", c.readable);
        // Refuses what it does not name, as every controller does.
        other.m_refused = {"A-Power", "A-Other"};
        NuvUTSControlHive hive;
        hive.AddController(&owner);
        hive.AddController(&other);
        RecordingHandler listener;
        hive.RegisterHandler(&listener);

        NuvUTSControlSettings batch;
        batch.emplace_back("A-Power", 0);
        batch.emplace_back("A-Other", 7);
        // One refusal makes the whole batch false, although A-Other is taken as 7.
        EXPECT_FALSE(hive.SetControlValues(batch, nullptr));
        ASSERT_EQ(listener.m_batches.size(), 1u);
        EXPECT_EQ(Names(listener.m_batches[0]), c.shown);
        // In the unreadable row index 0 is A-Other, so A-Power is looked at only when it was
        // shown. The last entry is A-Other in both rows.
        if (c.readable)
        {
            EXPECT_EQ(listener.m_batches[0][0].m_intValue, c.heldValue);
        }
        EXPECT_EQ(listener.m_batches[0].back().m_intValue, 7);
        EXPECT_EQ(owner.m_values["A-Other"], 7);
    }

    // Nothing at all to show: the listeners get no batch.
    FakeController owner(nullptr, "owner");
    owner.Own("A-Power", 1);
    owner.Refuse("A-Power", false);
    NuvUTSControlHive hive;
    hive.AddController(&owner);
    RecordingHandler listener;
    hive.RegisterHandler(&listener);
    listener.m_batches.clear();
    // The one value is refused and cannot be read back, which leaves nothing to send. This differs
    // from a controller that joins without names, where an empty batch does go out.
    EXPECT_FALSE(hive.SetControlValues({NuvUTSControlValue("A-Power", 0)}, nullptr));
    EXPECT_TRUE(listener.m_batches.empty());
}

TEST(ControlHive, ATextAControllerTakesForANumberIsShownAsTheNumberItHolds)
{
    // Chooses the call that carries the batch into the hive: SetControlValues, KeepControlValues
    // or ReportControlValues.
    enum class Way
    {
        Ask,
        Keep,
        Report
    };
    struct Case
    {
        const char* what;
        Way way;
        NuvUTSControlSettings batch;
        bool result;
        std::vector<std::string> shown;
        int reads; // of the first value's name, by the controller naming it
    };
    // From " 80" the owner takes 80, and one read finds it. "wide" has no leading number, so
    // nothing is read. "2 wide" has one and is read, but the owner holds a text there, so the
    // asked text travels. "-12dB" is shown as -12, while T-Power, asked as 0 and refused, is read
    // back as 1.
    const Case cases[] = {
        {"a number's text", Way::Ask, {NuvUTSControlValue("T-Level", " 80")}, true, {"T-Level=80"}, 1},
        // Read only when it has a number: with a driver, a read is a request.
        {"a value name travels as asked", Way::Ask, {NuvUTSControlValue("T-Mode", "wide")}, true, {"T-Mode='wide'"}, 0},
        {"a value name with a number", Way::Ask, {NuvUTSControlValue("T-Mode", "2 wide")}, true, {"T-Mode='2 wide'"}, 1},
        {"no controller names it", Way::Ask, {NuvUTSControlValue("T-Own", " 80")}, true, {"T-Own=' 80'"}, 1},
        {"an integer", Way::Ask, {NuvUTSControlValue("T-Level", 7)}, true, {"T-Level=7"}, 0},
        {"beside a refused value",
         Way::Ask,
         {NuvUTSControlValue("T-Level", "-12dB"), NuvUTSControlValue("T-Power", 0)},
         false,
         {"T-Level=-12", "T-Power=1"},
         1},
        {"kept for a holder", Way::Keep, {NuvUTSControlValue("T-Level", " 80")}, true, {"T-Level=80"}, 1},
        {"a report travels as sent", Way::Report, {NuvUTSControlValue("T-Level", " 80")}, true, {"T-Level=' 80'"}, 0},
    };
    // Texts are quoted and integers are not, so a text ' 80' cannot be mistaken for the number 80.
    const auto shown = [](const NuvUTSControlSettings& batch)
    {
        std::vector<std::string> out;
        for (const NuvUTSControlValue& value : batch)
            out.push_back(value.m_name + "=" +
                          (value.IsText() ? "'" + value.m_textValue + "'" : std::to_string(value.m_intValue)));
        return out;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FakeController owner(nullptr, "owner"), other(nullptr, "other");
        // Has the fake take a number out of a text, which is what makes the value it holds differ
        // in form from the one asked for.
        owner.m_readsTextNumbers = true;
        // Differs from the 80, 7 and -12 the rows expect, so a value read before the write would
        // show.
        owner.Own("T-Level", 35);
        owner.OwnText("T-Mode", "narrow");
        owner.Own("T-Power", 1);
        owner.Refuse("T-Power");
        // Both refuse what they do not name, as every controller does.
        owner.m_refused.insert("T-Own");
        other.m_refused = {"T-Level", "T-Mode", "T-Power", "T-Own"};
        NuvUTSControlHive hive;
        hive.AddController(&owner);
        hive.AddController(&other);
        RecordingHandler listener;
        hive.RegisterHandler(&listener);
        listener.m_batches.clear();
        // Joining the hive has the owner's values read for the broadcast; those reads must not
        // count towards the row's own.
        owner.m_reads.clear();

        const bool result = c.way == Way::Ask    ? hive.SetControlValues(c.batch, nullptr)
                            : c.way == Way::Keep ? hive.KeepControlValues(c.batch, nullptr)
                                                 : hive.ReportControlValues(c.batch, nullptr);
        EXPECT_EQ(result, c.result);
        // The rows expect one batch even when a value was replaced: the correction is made before
        // sending and does not follow as a second batch.
        ASSERT_EQ(listener.m_batches.size(), 1u);
        EXPECT_EQ(shown(listener.m_batches[0]), c.shown);
        EXPECT_EQ(owner.m_reads[c.batch[0].m_name], c.reads);
    }
}

TEST(ControlHive, AReportAControllerRefusesStillReachesTheListeners)
{
    FakeController owner(nullptr, "owner");
    owner.Own("A-Power", 1);
    owner.Refuse("A-Power", false);
    NuvUTSControlHive hive;
    hive.AddController(&owner);
    RecordingHandler listener;
    hive.RegisterHandler(&listener);
    // A report asks for nothing, so the refusal neither turns the result false nor takes the value
    // out. The same value sent as an ask would leave the listeners without a batch.
    EXPECT_TRUE(hive.ReportControlValues({NuvUTSControlValue("A-Power", 0)}, nullptr));
    ASSERT_EQ(listener.m_batches.size(), 1u);
    EXPECT_EQ(Names(listener.m_batches[0]), std::vector<std::string>{"A-Power"});
}

TEST(ControlHive, AHolderHearsWhatTheControllersMadeOfItsValueBeforeAnyListener)
{
    for (const bool refused : {false, true})
    {
        SCOPED_TRACE(refused ? "refused" : "taken");
        FakeController owner(nullptr, "owner");
        owner.Own("A-Power", 1);
        if (refused)
            owner.Refuse("A-Power");
        NuvUTSControlHive hive;
        hive.AddController(&owner);
        RecordingHandler listener;
        hive.RegisterHandler(&listener);
        listener.m_batches.clear();
        int holder = 0;
        std::vector<std::tuple<int, int, bool>> answers;
        // Not a count this test can reach, so an answer callback that was not called fails the
        // check against 0.
        size_t batchesAtAnswer = 99;
        // The first callback turns the asked 1 into 0 before the controllers see it. The second is
        // told afterwards what was asked, what was written and whether it was taken.
        hive.HoldControl(
            &holder, "A-Power", [](NuvUTSControlValue& value, const void*) { value.m_intValue = 0; },
            [&](const NuvUTSControlValue& asked, const NuvUTSControlValue& written, bool taken)
            {
                answers.emplace_back(asked.m_intValue, written.m_intValue, taken);
                batchesAtAnswer = listener.m_batches.size();
            });

        NuvUTSControlSettings batch;
        batch.emplace_back("A-Other", 3);
        batch.emplace_back("A-Power", 1);
        EXPECT_EQ(hive.SetControlValues(batch, nullptr), !refused);
        // One answer for two values, because A-Other has no holder. On a refusal the written 0 is
        // still reported, with false beside it, although the owner goes on holding 1.
        EXPECT_EQ(answers, (std::vector<std::tuple<int, int, bool>>{{1, 0, !refused}}));
        // No batch had gone out when the answer came, so a holder learns of a refusal before a
        // listener shows the value.
        EXPECT_EQ(batchesAtAnswer, 0u);
        EXPECT_EQ(owner.m_values["A-Power"], refused ? 1 : 0);
        // The callbacks refer to locals declared after the hive, which are destroyed before it, so
        // the hold ends while they still exist.
        hive.ReleaseControl(&holder);
    }
}

TEST(ControlHive, WhatAHolderTellsTheDeviceToKeepPassesTheHoldersAndCountsItsAnswer)
{
    for (const bool refused : {false, true})
    {
        SCOPED_TRACE(refused ? "refused" : "taken");
        FakeController owner(nullptr, "owner");
        owner.Own("A-Power", 1);
        if (refused)
            owner.Refuse("A-Power");
        NuvUTSControlHive hive;
        hive.AddController(&owner);
        RecordingHandler listener;
        hive.RegisterHandler(&listener);
        listener.m_batches.clear();
        int holder = 0;
        int held = 0;
        // Changes nothing and only counts, so a keep that wrongly went through the holder would
        // show in held and not in the value.
        hive.HoldControl(&holder, "A-Power", [&](NuvUTSControlValue&, const void*) { ++held; });

        // Lets a holder write a value without its own callback changing it. Unlike a report, the
        // owner's refusal makes the result false, and the listener then gets the 1 read back from
        // the owner in place of the 0.
        EXPECT_EQ(hive.KeepControlValues({NuvUTSControlValue("A-Power", 0)}, nullptr), !refused);
        EXPECT_EQ(held, 0);
        ASSERT_EQ(listener.m_batches.size(), 1u);
        ASSERT_EQ(Names(listener.m_batches[0]), std::vector<std::string>{"A-Power"});
        // The windows show what the device holds.
        EXPECT_EQ(listener.m_batches[0][0].m_intValue, refused ? 1 : 0);
        hive.ReleaseControl(&holder);
    }
}
