#pragma once
// Draws a view tree with Cairo and Pango: backgrounds, corners, borders,
// shadows, each view's own content, clipping, alpha and transforms; and
// takes screenshots to images and PNG files.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Status.h"
#include "platform/graphics/Image.h"

namespace platform {

class GraphicsContext;
class View;

inline constexpr const char* kUIErrorDomain = "StewardUIErrorDomain";
enum UIErrorCode { UIErrorEmptyView = 1, UIErrorWriteFailed = 2 };

// Draws `view` and its subviews in the view's own bounds coordinates.
void renderView(View& view, GraphicsContext& context);
// The view as an image at `scale` (1 or 2 pixels per point); an error for
// a view without area.
Result<std::shared_ptr<Image>> snapshotView(View& view, double scale = 1);
// A PNG file of the view; the error tells why not.
Status writeScreenshot(View& view, const std::string& path, double scale = 1);

} // namespace platform
