/*
 * Gives the placeholder home screen its localized title when made.
 */
#include "app/shell/MPShellPlaceholders.h"

#include "platform/foundation/Bundle.h"

PLATFORM_DEFINE_CLASS(MPPlaceholderHomeScreen);

MPPlaceholderHomeScreen::MPPlaceholderHomeScreen() { setTitle(platform::localized("cHomeScreenTitle")); }
