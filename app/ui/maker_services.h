#pragma once
// The update check and the support request of the Help menu and the About box: the
// application object plugs their dialogs into its CAppInfo here.

class CAppInfo;

void PlugMakerServices(CAppInfo& info);
