.pragma library

// What makes a chart readable on the window's dark background, as a list of what is wrong (empty
// when the chart is right): no light background of its own, axis texts light, grid lines visible
// but fainter than the texts.
function problems(chart, axes) {
    var found = []
    if (chart.backgroundColor.a !== 0)
        found.push("chart background " + chart.backgroundColor)
    if (chart.plotAreaColor.a !== 0)
        found.push("plot area " + chart.plotAreaColor)
    for (var i = 0; i < axes.length; ++i) {
        var axis = axes[i]
        if (axis.labelsColor.hslLightness < 0.8)
            found.push("axis " + i + " texts " + axis.labelsColor)
        if (!(axis.gridLineColor.hslLightness > 0.2 && axis.gridLineColor.hslLightness < 0.5))
            found.push("axis " + i + " grid " + axis.gridLineColor)
        if (axis.minorGridLineColor.hslLightness > axis.gridLineColor.hslLightness)
            found.push("axis " + i + " minor grid brighter than the grid " + axis.minorGridLineColor)
    }
    return found
}
