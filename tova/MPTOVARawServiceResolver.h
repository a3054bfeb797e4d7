#pragma once
// How a raw service resolves itself: the data-model client asks the
// printer's addresses, in turn, for its product configuration (ProductConfigDyn)
// and reports its serial number and make and model. The address that
// answered is moved to the front of the service's list. A configuration
// without a serial number resolves nothing (no error); a failure passes the
// provider's error on. Installed as the raw services' resolver when this
// library is loaded.

class MPRawService;

// Installs the resolver again (after a test replaced it).
void MPTOVAInstallRawServiceResolver();
