#pragma once
// The thumbnail generator for image files: reads the file under file
// coordination, checks that memory suffices to process the picture and
// draws it into a side x side square.
// Thread-safe as its base: run once on a queue's thread.

#include "capture/MPThumbnailGenerationOperation.h"

class MPImageThumbnailGenerator : public MPThumbnailGenerationOperation {
public:
    using MPThumbnailGenerationOperation::MPThumbnailGenerationOperation;

protected:
    [[nodiscard]] platform::ImageRef generateThumbnail() override;
};
