#pragma once
// Styles the document rows of the document lists: the name in gray 77 at
// the regular theme font of 18, truncated in the middle; the count in the
// light font of 18; the size-and-date line in the control gray at the
// light font of 13. Lives on the main thread.

#include "ContentProviders/DocumentsStorage/Screens/MPDocumentStorageViewItemCell.h"

class MPiPadDocumentTableViewBuilder {
public:
    static void setupCell(MPDocumentStorageViewItemCell& cell);
};
