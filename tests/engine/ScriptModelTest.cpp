// The script model with scripted actions: failure levels, rollback, stop, status and counts.
#include "engine/MainScript.h"

#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// An action that records what happens to it, and may fail or raise the stop flag.
class CScriptedAction : public CScriptAction
{
public:
    // A fail level of 0 lets the action succeed. The action itself is registered as
    // ACTION_LEVEL_LOW whatever happens later; the level that decides the outcome is the one
    // ActionImpl hands to Raise.
    CScriptedAction(CScriptContext* pContext, std::string* pTrace, const char* pszName, int nFailLevel = 0,
                    bool bStopAfter = false)
        : CScriptAction(ACTION_LEVEL_LOW), m_pTrace(pTrace), m_strName(pszName), m_nFailLevel(nFailLevel),
          m_bStopAfter(bStopAfter)
    {
        // The 10 is the action's size: StatusCountsAndTotals expects it from GetTotalSize before
        // the run and as nDone after it.
        RegisterProgress(pContext, "CScriptedAction", 10, 1);
    }
    // The name is written to the trace before the flag or the failure, so an action that stops or
    // fails the script still shows that it ran.
    void ActionImpl(IProgressHandler*) override
    {
        *m_pTrace += m_strName + " ";
        // Raising the flag is no failure of this action. It completes, and the composite notices
        // the flag before its next child.
        if (m_bStopAfter)
            m_pContext->bStop = true;
        // The code carries the level, so a failure at level 3 gives 0x80070003, the result the
        // table expects from Run when that failure ends the operation.
        if (m_nFailLevel != 0)
            Raise(m_nFailLevel, (ErrorID)0x80070000 + m_nFailLevel, m_strName + " failed");
    }
    // The tilde tells a rollback from a run in the same trace, so "a b ~a" shows both what was
    // undone and when.
    void Rollback() override { *m_pTrace += "~" + m_strName + " "; }

private:
    // Borrowed from the test and shared by the actions of a script; the string must outlive them.
    std::string* m_pTrace;
    std::string m_strName;
    int m_nFailLevel;
    bool m_bStopAfter;
};

// One scripted child: the fields go to the CScriptedAction constructor in this order.
struct ChildStep
{
    const char* pszName;
    int nFailLevel;
    bool bStopAfter;
};

struct ScriptCase
{
    const char* pszTitle;
    std::vector<std::vector<ChildStep>> composites;   // each a level-2 composite under the top
    // Names are separated and ended by a space, so the expected text needs the trailing one too.
    std::string strTrace;
    ErrorID nResult;
    // One state for each entry of composites, in the same order.
    std::vector<ActionStateID> compositeStates;
};
}

TEST(ScriptModel, FailureLevelsDecideWhatRunsAndWhatIsRolledBack)
{
    // The third case traced: a completes, b fails at level 1 and still counts as completed, c
    // raises level 2, so d is skipped and a and b are rolled back. The next composite still runs
    // e, and Run answers ERR_OK. A stop differs from a failure: the composite ends as failed, but
    // the completed a is not rolled back.
    const std::vector<ScriptCase> cases = {
        {"all succeed", {{{"a", 0, false}, {"b", 0, false}}, {{"c", 0, false}}}, "a b c ", ERR_OK,
         {ACTION_FINISHED, ACTION_FINISHED}},
        {"level 1 failure goes on", {{{"a", 1, false}, {"b", 0, false}}, {{"c", 0, false}}}, "a b c ", ERR_OK,
         {ACTION_FINISHED, ACTION_FINISHED}},
        // The completed children, the one that failed at a lower level included, are rolled
        // back oldest first; the failed one and the rest are not.
        {"level 2 failure stops its composite",
         {{{"a", 0, false}, {"b", 1, false}, {"c", 2, false}, {"d", 0, false}}, {{"e", 0, false}}},
         "a b c ~a ~b e ", ERR_OK, {ACTION_FAILED, ACTION_FINISHED}},
        {"level 3 failure ends the operation", {{{"a", 0, false}, {"b", 3, false}, {"c", 0, false}}, {{"d", 0, false}}},
         "a b ~a ", (ErrorID)0x80070003, {ACTION_FAILED, ACTION_PENDING}},
        {"stop between children", {{{"a", 0, true}, {"b", 0, false}}, {{"c", 0, false}}}, "a ", ERR_CANCELLED,
         {ACTION_FAILED, ACTION_PENDING}},
    };
    for (const ScriptCase& c : cases)
    {
        // A fresh context for each case: the stop case leaves bStop set, which would keep a later
        // script on the same context from starting.
        CTestScriptContext context;
        std::string strTrace;
        CTopLevelScript* pScript = new CTopLevelScript(&context);
        std::vector<CMainScript*> composites;
        for (const auto& steps : c.composites)
        {
            CMainScript* pComposite = new CMainScript(&context);
            for (const ChildStep& step : steps)
                pComposite->AddAction(new CScriptedAction(&context, &strTrace, step.pszName, step.nFailLevel, step.bStopAfter));
            pScript->AddAction(pComposite);
            // Borrowed pointers for the state checks below; they are used only before the script
            // is released.
            composites.push_back(pComposite);
        }
        EXPECT_EQ(c.nResult, pScript->Run(&context)) << c.pszTitle;
        EXPECT_EQ(c.strTrace, strTrace) << c.pszTitle;
        for (size_t i = 0; i < composites.size(); ++i)
        {
            // The qualified call takes the base class's version even where CMainScript has its
            // own, so this reads the composite's own state.
            CActionStatus* pStatus = composites[i]->CScriptAction::GetStatus();
            EXPECT_EQ(c.compositeStates[i], pStatus->nState) << c.pszTitle << " composite " << i;
        }
        pScript->Release();
    }
}

TEST(ScriptModel, StopIsLoggedByTheCompositeAndTheScript)
{
    CTestScriptContext context;
    std::string strTrace;
    CTopLevelScript* pScript = new CTopLevelScript(&context);
    CMainScript* pComposite = new CMainScript(&context);
    pComposite->AddAction(new CScriptedAction(&context, &strTrace, "a", 0, true));
    pComposite->AddAction(new CScriptedAction(&context, &strTrace, "b"));
    pScript->AddAction(pComposite);
    // Real scripts end with the session's closing step; the top level sees the flag before it.
    pScript->AddAction(new CScriptedAction(&context, &strTrace, "close"));
    EXPECT_EQ(ERR_CANCELLED, pScript->Run(&context));
    // Neither b nor the closing step ran.
    EXPECT_EQ("a ", strTrace);
    // The "E " is put there by the recording log for error lines, and Has compares only the
    // beginning of a line.
    EXPECT_TRUE(context.log.Has("E Cancelled."));
    EXPECT_TRUE(context.log.Has("E Operation stopped."));
    pScript->Release();

    // A flag raised before the script starts: nothing runs, nothing is logged.
    CTestScriptContext stopped;
    stopped.bStop = true;
    CTopLevelScript* pIdle = new CTopLevelScript(&stopped);
    pIdle->AddAction(new CScriptedAction(&stopped, &strTrace, "never"));
    // ERR_OK, unlike a stop between children, which gives ERR_CANCELLED; the pending state is what
    // shows that nothing was done.
    EXPECT_EQ(ERR_OK, pIdle->Run(&stopped));
    EXPECT_EQ(ACTION_PENDING, pIdle->GetStatus()->nState);
    EXPECT_TRUE(stopped.log.lstLines.empty());
    pIdle->Release();
}

TEST(ScriptModel, StatusCountsAndTotals)
{
    CTestScriptContext context;
    std::string strTrace;
    CScriptedAction* pAction = new CScriptedAction(&context, &strTrace, "a");
    // Starts non-null, so that the null found after the call proves QueryInterface cleared it.
    void* pInterface = &strTrace;
    const GUID anyInterface = {};
    EXPECT_EQ(ERR_NOT_IMPLEMENTED, pAction->QueryInterface(anyInterface, &pInterface));
    EXPECT_EQ(nullptr, pInterface);
    EXPECT_EQ(1, pAction->GetRefCount());
    EXPECT_EQ("Pending", pAction->GetStatus()->strText);
    EXPECT_EQ(10u, pAction->GetTotalSize());
    pAction->Run();
    EXPECT_EQ(ACTION_FINISHED, pAction->GetStatus()->nState);
    EXPECT_EQ("Finished", pAction->GetStatus()->strText);
    // ActionImpl ignores its progress handler, so the full count comes from the base class when
    // the action finishes.
    EXPECT_EQ(10u, pAction->GetStatus()->nDone);
    pAction->Release();

    // Four-character keys keep the kinds of action apart.
    EXPECT_NE(ProgressKeyOf("CDRA"), ProgressKeyOf("CDeleteAction"));
    // The characters are packed with the first in the lowest byte: C is 0x43, D 0x44, R 0x52, A
    // 0x41.
    EXPECT_EQ(0x41524443, ProgressKeyOf("CDRA"));
}

TEST(ScriptModel, EstimateFollowsTheWholePercentDone)
{
    struct Case { uint64_t nTotal, nDone; int32_t nElapsed, nRemaining; };
    // The remaining time is the elapsed time times the percent left over the percent done, with
    // the percent cut to a whole number. 25 of 100 in 10 gives 10 * 75 / 25 = 30; 1 of 3 counts as
    // 33 percent, so 33 * 67 / 33 = 67, where the exact fraction would give 66. A zero total or
    // nothing done yields 0 instead of a division by zero.
    for (const Case& c : std::vector<Case>{{0, 0, 10, 0}, {100, 0, 10, 0}, {100, 100, 10, 0},
                                           {100, 25, 10, 30}, {1000, 999, 99, 1}, {3, 1, 33, 67}})
    {
        CActionStatus status;
        status.nStartTime = 1000;
        // The finish time stands for the present moment; only its distance from the start matters.
        status.nFinishTime = 1000 + c.nElapsed;
        status.nTotal = c.nTotal;
        status.nDone = c.nDone;
        status.Estimate();
        EXPECT_EQ(c.nElapsed, status.nElapsed);
        EXPECT_EQ(c.nRemaining, status.nRemaining) << c.nTotal << " " << c.nDone;
    }
}
