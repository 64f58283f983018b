#include "InterfaceTestContext.h"
#include "QmlTestSetup.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QQmlEngine>

// Built into each test executable of the interface's pages: every test file's engine gets the
// program's context objects and the stand-ins (InterfaceTestContext.h).
namespace {
const bool hooked = QmlTestSetup::addEngineHook([](QQmlEngine& p_engine) {
    if (!TestSupport::instance()) {
        InterfaceTestContext::nameApplication();
        new TestSupport(QCoreApplication::instance());
    }
    if (!InterfaceTestContext::publish(&p_engine))
        qFatal("the context objects of the interface's tests could not be made");
});
} // namespace
