#pragma once
// The small markup of the check list's item texts: "&fontN", "&linkN<ARG>" and "&imageN<ARG>"
// start runs; the text before the first tag is a run in style 0. Texts the program builds may
// end in a plain part, which is never read as markup: a name from outside can hold "&link" or
// "&" and still shows as it is.

#include "ui/String.h"

#include <vector>

enum MarkupRunKind
{
    MARKUP_NONE = 0,
    MARKUP_FONT = 1,
    MARKUP_LINK = 2,
    MARKUP_IMAGE = 3,
    MARKUP_PLAIN = 4,   // the plain part: one run in style 0, drawn without prefix processing
};

struct MarkupRun
{
    CString strText;
    int nKind = MARKUP_NONE;
    int nArgument = 0;   // the number in angle brackets
    int nValue = 0;      // the number after the tag
};

// Separates the markup a program wrote from the plain part that follows it.
const char kPlainTextMark = '\x01';

std::vector<MarkupRun> ParseMarkup(const char* pszText);

// A text of markup followed by a plain name: the mark is taken out of the name.
CString AppendPlainText(const char* pszMarkup, const char* pszPlain);
// "&imageN<0>" followed by the plain name: a row of an icon and a name.
CString MakeImageItemText(int nImage, const char* pszName);
