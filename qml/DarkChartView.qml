import QtQuick 2.15
import QtQuick.Controls.Material 2.15
import QtCharts 2.3

// A chart drawn straight on the window's dark background: transparent background and plot
// area, no margins, no animation (a chart redraws only when its points or axes change), title and
// legend texts in the window's foreground colour. Its axes are ChartValueAxis and ChartTimeAxis,
// which colour their texts and grid for the dark window. (The chart library's own dark theme is
// not used: it paints a gradient background of its own over the window's.)
ChartView {
    backgroundColor: "transparent"
    plotAreaColor: "transparent"
    animationOptions: ChartView.NoAnimation
    antialiasing: true
    margins.top: 0
    margins.bottom: 0
    margins.left: 0
    margins.right: 0
    titleColor: Material.foreground
    legend.labelColor: Material.foreground
}
