// The exported option classes and the framework controls of pages 3000
// and 6000, on page 3000's items.
