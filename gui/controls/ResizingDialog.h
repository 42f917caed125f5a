#pragma once
// CResizingDialog: a dialog the user can resize, with a size grip, its designed size as the
// minimum, and child controls anchored to its edges in percent of the size gained. It opens
// larger than designed (by the grow percent on each side), kept on its monitor's work area.

#include "ui/Dialog.h"
#include "ui/Gdi.h"

#include <list>
#include <memory>

class CResizeAnchor
{
public:
    CResizeAnchor(HWND hWnd, BYTE nLeft, BYTE nRight, BYTE nTop, BYTE nBottom, const RECT& rcPlaced);
    // Moves the control by the percentages of the size change, from where it was placed.
    void Apply(int dx, int dy) const;
    CRect GetRect(int dx, int dy) const;
    HWND GetWindow() const { return m_hWnd; }

private:
    HWND m_hWnd;
    BYTE m_nPercent[4];   // left, right, top, bottom
    CRect m_rcPlaced;
};

class CDialogResizer
{
public:
    enum Direction
    {
        RESIZE_HORIZONTAL = 1,
        RESIZE_VERTICAL = 2,
    };

    explicit CDialogResizer(CWnd* pDialog) : m_pDialog(pDialog) {}

    BOOL Init(int nGrowPercent);
    // Mode 1 stretches with the dialog, 2 moves with the far edge, 3 stays centred, any other
    // value keeps the control fixed on that axis.
    CResizeAnchor* AddAnchor(HWND hWnd, int nHorizontal, int nVertical);
    CResizeAnchor* AddAnchorPercent(HWND hWnd, int nLeft, int nRight, int nTop, int nBottom);
    void DeleteAnchors() { m_lstAnchors.clear(); }
    void OnSize(UINT nType, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO* pInfo);

    bool IsInitialized() const { return m_nInitWidth != -1; }
    HWND GetGrip() const { return m_wndGrip.m_hWnd; }
    size_t GetAnchorCount() const { return m_lstAnchors.size(); }

    DWORD m_dwDirections = RESIZE_HORIZONTAL | RESIZE_VERTICAL;
    bool m_bShowGrip = true;

    // The window rectangle grown by nPercent / 50 of its size on each side, its left and top kept
    // inside the work area of its monitor.
    static CRect GrowRect(const CRect& rcWindow, int nPercent, DWORD dwDirections, const CRect& rcWork);

private:
    void Grow(int nPercent);
    void CreateGrip();
    void ApplyAll();

    CWnd* m_pDialog;
    std::list<std::unique_ptr<CResizeAnchor>> m_lstAnchors;
    int m_nInitWidth = -1;
    int m_nInitHeight = 0;
    int m_nInitWindowWidth = 0;
    int m_nInitWindowHeight = 0;
    CWnd m_wndGrip;
    // Shown by the grip and freed after it: the resizer lives as long as its dialog.
    CBitmap m_bmpGrip;
};

class CResizingDialog : public CDialog
{
public:
    CResizingDialog() : m_resizer(this) {}
    explicit CResizingDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr)
        : CDialog(nIDTemplate, pParentWnd), m_resizer(this)
    {
    }
    ~CResizingDialog() override;

    BOOL DestroyWindow() override;
    BOOL OnInitDialog() override;
    virtual BOOL InitResizing(int nGrowPercent);

    CDialogResizer& GetResizer() { return m_resizer; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnSize(UINT nType, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO* pInfo);

    CDialogResizer m_resizer;
};
