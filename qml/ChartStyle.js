.pragma library

// Colours of the charts' lines on the window's dark background. The axis texts take the
// window's foreground colour; the grid stays faint enough that the series and limit lines read
// first.
var axisLineColor = "#9e9e9e"
var gridLineColor = "#5c5c5c"
var minorGridLineColor = "#424242"
