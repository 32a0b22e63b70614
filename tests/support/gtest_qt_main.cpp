// The main of the test programs of ui/ and the windows: a WrightApplication
// on the test platform (offscreen, unless the caller chose another), whose
// error dialog records the messages instead of showing them, and file
// permissions obeyed as in every test program.

#include "tests/support/file_permissions.h"
#include "tests/support/reported_errors.h"
#include "ui/wright_application.h"

#include <gtest/gtest.h>

namespace wright::testing {

QStringList& reportedErrors() {
    static QStringList errors;
    return errors;
}

}  // namespace wright::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    wright::testing::obeyFilePermissions();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", WRIGHT_TEST_PLATFORM);
    wright::ui::WrightApplication app(argc, argv);
    app.setErrorReporter([](const QString& message) { wright::testing::reportedErrors() << message; });
    return RUN_ALL_TESTS();
}
