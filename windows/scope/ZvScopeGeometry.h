#pragma once
// Where the scope's screen furniture lands, in pixels of a drawing area W wide and H high
// with 10 horizontal and 8 vertical divisions. The traces' own pixels are cached by the
// channels; these cover the grid, the trigger marker and the zero markers.

// Column of vertical grid line i (1..9) and row of horizontal grid line i (1..7).
int GridColumn(int width, int i);
int GridRow(int height, int i);

// The tip of the trigger marker: the integer part of the pre-trigger percentage across the
// screen, kept far enough from the left edge for the triangle to show.
int TriggerMarkerX(double position, int width);
// The tip's row: the level mapped as the source channel maps its samples, kept on screen.
int TriggerMarkerY(double level, double yOffset, double yScale, int height);

// Row of the value 0 of a channel. Not clamped: a zero off the screen draws no marker, so any
// row above or below it is returned as -1 or height.
int ZeroRow(double yOffset, double yScale, int height);

// The scale display's panel: one line per showing channel plus the horizontal line and a
// margin, in the display's font.
int ScalePanelHeight(int fontPoints, int showingChannels, int pixelsPerInch);
