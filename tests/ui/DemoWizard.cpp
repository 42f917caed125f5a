/*
 * Drives the three demo pages: each sets the wizard buttons that fit its place when it becomes
 * active, but only in a wizard, so the pages also work in a plain property sheet. The name taken
 * on the first page is read by the last.
 */
#include "DemoWizard.h"

BOOL CDemoNamePage::OnSetActive()
{
    if (GetParentSheet()->IsWizard())
        GetParentSheet()->SetWizardButtons(PSWIZB_NEXT);
    return CPropertyPage::OnSetActive();
}

LRESULT CDemoNamePage::OnWizardNext()
{
    // UpdateData fills m_strName from the control, so it must precede the check; -1 keeps the
    // wizard here.
    if (!UpdateData(TRUE))
        return -1;
    if (m_strName.IsEmpty())
    {
        MsgBox("Please enter a set name.", nullptr, MB_OK | MB_ICONERROR);
        return -1;
    }
    return 0;
}

BOOL CDemoItemsPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    m_list.InsertColumn(0, "Name", LVCFMT_LEFT, 80);
    m_list.InsertColumn(1, "Size", LVCFMT_RIGHT, 50);
    const char* const names[] = { "a.txt", "b.txt", "c.txt" };
    const char* const sizes[] = { "1 KB", "20 KB", "300 KB" };
    for (int i = 0; i < 3; ++i)
    {
        m_list.InsertItem(i, names[i]);
        m_list.SetItemText(i, 1, sizes[i]);
        // Item data 100 to 102 differs from the row index.
        m_list.SetItemData(i, (DWORD_PTR)(i + 100));
    }
    HTREEITEM hRoot = m_tree.InsertItem("C:");
    m_tree.InsertItem("Data", hRoot);
    HTREEITEM hDocs = m_tree.InsertItem("Docs", hRoot);
    m_tree.InsertItem("Letters", hDocs);
    m_tree.Expand(hRoot, TVE_EXPAND);
    return TRUE;
}

BOOL CDemoItemsPage::OnSetActive()
{
    if (GetParentSheet()->IsWizard())
        GetParentSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    return CPropertyPage::OnSetActive();
}

BOOL CDemoFinishPage::OnSetActive()
{
    if (GetParentSheet()->IsWizard())
        GetParentSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    // Done on each activation, so a name changed after going Back shows up.
    SetItemText(IDC_SUMMARY, "Name: " + m_namePage.m_strName);
    return CPropertyPage::OnSetActive();
}
