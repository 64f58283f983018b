#pragma once

class QQmlEngine;
class QLocale;

// What the QML documents reach of the program: the module EngineAPI 1.0 (the enumerations
// RecordMode and RecordState, the types FilterProxyModel, ServerSettingsRepoModel and
// CalibrationFileDialog (the dialog for a maker's calibration file), the element
// type Measurement of the correction table, which QML cannot create, and the singleton SoundLevel
// with the floor of the levels that sound gives) and the service objects set as context properties
// of the engine's root context.
namespace EngineApi {

inline constexpr char moduleName[] = "EngineAPI";
inline constexpr char measurementReason[] = "error message";

// Registers the meta-type "QVector<double>" and then the module's types. Once per process,
// before any engine loads a document.
void registerTypes();

// Sets the seven context properties on the engine's root context, in their fixed order, creating
// each service object on first use, and hands the application information its locale and the
// maker's addresses.
void publishContextObjects(QQmlEngine& p_engine, const QLocale& p_locale);

} // namespace EngineApi
