import QtQuick 2.15

// Stands in for the screenshot manager (AcquisitionMgr). Saving is done by the test fixture's
// window grabber (TestSupport.saveWindowImage), which writes the file at once as the manager does;
// the error text is the manager's own.
QtObject {
    signal screenshotTaken(string filePath)
    signal error(string p_error)

    function takeScreenshot(p_outputFilePath) {
        if (TestSupport.saveWindowImage(p_outputFilePath))
            screenshotTaken(p_outputFilePath)
        else
            error(qsTranslate("AcquisitionMgr", "The image could not be saved to \"%1\".")
                  .arg(p_outputFilePath))
    }
}
