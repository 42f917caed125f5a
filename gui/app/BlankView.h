#pragma once
// CBlankView: the client window of the main frame while the frame holds no main view: a plain
// child that fills what the bars leave and handles no command, so that every command that needs a
// view stays disabled.

#include "ui/Wnd.h"

class CBlankView : public CWnd
{
protected:
    DECLARE_MESSAGE_MAP()
    BOOL OnEraseBkgnd(CDC* pDC);
};
