// The list's column layout and sort in the registry. Values read back are checked before they
// reach the header: a stale or edited value must not break it.
#include "gui/controls/MyListCtrl.h"

#include "model/RegistryValue.h"

#include <algorithm>

namespace
{
// Widths are percentages of the client width: a value far outside would overflow the pixel sums.
const int kMaxWidthPercent = 1000;

CRegistryValue ListValue(const char* pszKey, const char* pszName)
{
    return CRegistryValue(GetAppRegValue(pszKey, pszName));
}

CString ValueName(const char* pszFormat, int nNumber)
{
    CString strName;
    strName.Format(pszFormat, nNumber);
    return strName;
}

bool ReadValue(const char* pszKey, const char* pszName, DWORD& dwValue)
{
    return ListValue(pszKey, pszName).GetDword(dwValue);
}

bool IsPermutation(std::vector<int> order)
{
    std::sort(order.begin(), order.end());
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] != (int)i)
            return false;
    return true;
}
}

void CMyListCtrl::SaveState(const char* pszKey)
{
    GetAppRegValue(pszKey, nullptr).DeleteKey();
    for (const auto& pColumn : m_lstColumns)
    {
        ListValue(pszKey, ValueName("%d_visible", pColumn->nId)).SetDword(pColumn->bVisible ? 1 : 0);
        ListValue(pszKey, ValueName("%d_size", pColumn->nId)).SetDword((DWORD)pColumn->nWidth);
    }
    const int nCount = (int)::SendMessageA(GetHeaderCtrl(), HDM_GETITEMCOUNT, 0, 0);
    std::vector<int> order(nCount > 0 ? nCount : 0);
    if (nCount > 0 && ::SendMessageA(GetHeaderCtrl(), HDM_GETORDERARRAY, nCount, (LPARAM)order.data()))
        for (int i = 0; i < nCount; ++i)
            ListValue(pszKey, ValueName("%d_order", i)).SetDword((DWORD)order[i]);
    ListValue(pszKey, "sort").SetDword((DWORD)m_nSortColumn);
    ListValue(pszKey, "direct").SetDword((DWORD)m_nSortDirection);
}

void CMyListCtrl::LoadState(const char* pszKey)
{
    try
    {
        bool bShownChanged = false;
        for (const auto& pColumn : m_lstColumns)
        {
            DWORD dwValue = 0;
            if (ReadValue(pszKey, ValueName("%d_visible", pColumn->nId), dwValue) &&
                pColumn->bVisible != (dwValue != 0))
            {
                pColumn->bVisible = dwValue != 0;
                bShownChanged = true;
            }
            if (ReadValue(pszKey, ValueName("%d_size", pColumn->nId), dwValue))
                pColumn->nWidth = (int)std::min<DWORD>(dwValue, kMaxWidthPercent);
        }
        // The same columns only take their stored widths: rebuilding them is the slow part of
        // opening a list.
        if (bShownChanged || m_mapPosition.empty())
            UpdateColumns();
        else
        {
            SetDrawing(false);
            FitColumns(true);
            SetDrawing(true);
        }

        std::vector<int> order;
        for (size_t i = 0; i < m_lstColumns.size(); ++i)
        {
            DWORD dwValue = 0;
            if (!ReadValue(pszKey, ValueName("%d_order", (int)i), dwValue))
                break;
            order.push_back((int)dwValue);
        }
        if (!order.empty())
            ApplyOrder(order);

        m_nSortColumn = (int)ListValue(pszKey, "sort").GetDword();
        // A column that no longer exists sorts nothing.
        if (m_nSortColumn != -1 && !FindColumn(m_nSortColumn))
            m_nSortColumn = -1;
        if (m_nSortColumn != -1)
        {
            m_nSortDirection = (int)ListValue(pszKey, "direct").GetDword();
            RequestSort();
        }
    }
    catch (...)
    {
        // What was applied so far stays.
    }
}

void CMyListCtrl::ApplyOrder(const std::vector<int>& order)
{
    // Only an arrangement of exactly the shown columns: anything else would leave header items
    // out or show one twice.
    const int nCount = (int)::SendMessageA(GetHeaderCtrl(), HDM_GETITEMCOUNT, 0, 0);
    if ((int)order.size() != nCount || !IsPermutation(order))
        return;
    ::SendMessageA(GetHeaderCtrl(), HDM_SETORDERARRAY, nCount, (LPARAM)order.data());
    Invalidate();
}
