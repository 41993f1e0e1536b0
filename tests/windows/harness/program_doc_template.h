#pragma once
// The program's main frame, document and view in a test's own process: the document
// template the program registers, with a model on the test's profile and settings
// environment.

#include <memory>

#include "doc_template.h"
#include "headless_model.h"
#include "histogram.h"
#include "main_frame.h"
#include "tessarin_doc.h"
#include "tessarin_view.h"

namespace gui {

// profile, environment and instrument outlive the template; the user's locale is left
// alone. Without instrument calls the model has none.
inline std::unique_ptr<CSingleDocTemplate> ProgramDocTemplate(ProfileStore& profile,
                                                              SettingsEnvironment& environment,
                                                              InstrumentApi* instrument = nullptr) {
    ModelServices services = HeadlessServices(profile, environment);
    services.instrument = instrument;
    return std::make_unique<CSingleDocTemplate>(
        128,
        [services]() -> std::unique_ptr<CDocument> {
            return std::make_unique<CTessarinDoc>(std::make_unique<CHistogram>(services));
        },
        [] { return std::make_unique<CMainFrame>(); },
        [] { return std::make_unique<CTessarinView>(); });
}

}  // namespace gui
