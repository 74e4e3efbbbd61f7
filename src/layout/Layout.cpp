// Layout library: lines, boxes, pages.
