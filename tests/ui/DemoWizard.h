#pragma once
// The demo wizard of the window tests: a page that refuses Next without a name, a page with a
// list and a tree, and a last page that shows what the first one took.

#include "UiDemoIds.h"

#include "ui/ListCtrl.h"
#include "ui/PropertySheet.h"
#include "ui/TreeCtrl.h"

#include <atomic>

class CDemoNamePage : public CPropertyPage
{
public:
    CDemoNamePage() : CPropertyPage(IDD_DEMO_PAGE_NAME) {}
    CString m_strName;
    std::atomic<int> m_nApplied{ 0 };

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_SET_NAME, m_strName); }
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
    BOOL OnApply() override { ++m_nApplied; return CPropertyPage::OnApply(); }
};

class CDemoItemsPage : public CPropertyPage
{
public:
    CDemoItemsPage() : CPropertyPage(IDD_DEMO_PAGE_ITEMS) {}

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Control(pDX, IDC_ITEM_LIST, m_list);
        DDX_Control(pDX, IDC_ITEM_TREE, m_tree);
    }
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;

private:
    CListCtrl m_list;
    CTreeCtrl m_tree;
};

class CDemoFinishPage : public CPropertyPage
{
public:
    explicit CDemoFinishPage(const CDemoNamePage& namePage) : CPropertyPage(IDD_DEMO_PAGE_FINISH), m_namePage(namePage) {}
    std::atomic<bool> m_bFinished{ false };

protected:
    BOOL OnSetActive() override;
    BOOL OnWizardFinish() override { m_bFinished = true; return TRUE; }

private:
    const CDemoNamePage& m_namePage;
};
