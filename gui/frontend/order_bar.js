// The order bar: symbol lookup, quote, quantity and price, sending orders.
"use strict";
